#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Every transfer of the updater: the JSON catalogues, firmware files,
// installers and plugin files over HTTPS. Lives in a thread of its own and
// talks to the widget only through queued signals.
class NetworkCommunicator : public QObject
{
    Q_OBJECT

public:
    // Why the local catalogues stand in for the server's.
    enum class FallbackCause {
        ServerUnreachable, // no answer: no connection, or none that brought a status
        NotACatalogue,     // an answer, but no catalogue: an error status, a page, a cut-off or stalled body, a
                           // refused redirection
    };
    Q_ENUM(FallbackCause)

    explicit NetworkCommunicator(QObject* parent = nullptr);
    ~NetworkCommunicator() override;

    // "scripts" under the working directory, where the local catalogues lie.
    static QString localCatalogueFolder();
    // The user's home folder followed by "/downloads/".
    static QString downloadsFolder();
    // The name a download of that address is saved and reported under: the
    // last segment of the path as sent, decoded afterwards (decoding first
    // would let an encoded "/" choose another segment).
    static QString downloadFileName(const QUrl& url);
    // True when the name marks a firmware file or an installer, whatever the
    // case of its letters: those go to the downloads folder; every other
    // name is a plugin file.
    static bool isFirmwareOrInstallerName(const QString& fileName);
    // A name taken from a URL may only name a file inside its folder.
    static bool isAcceptableFileName(const QString& fileName);
    // Downloaded files are flashed or run: only HTTPS, with its certificate
    // checks, may bring them, at every step of a redirection too.
    static bool isSecureAddress(const QUrl& url);
    // The message that the local copies named (file names) were not found
    // in the local catalogue folder.
    static QString missingLocalCataloguesText(const QStringList& fileNames);
    // The file names of the three local copies, in the order they are asked for.
    static const QStringList& localCatalogueNames();

signals:
    void sendNetworkReply(QJsonDocument document);
    // A transfer failed on the network: its reply failed or timed out. The
    // text is the reason alone; the widget says that it is a network error.
    void sendNetworkReplyInfos(QString errorString);
    // A transfer ended without what was asked for, for a reason that is not
    // the network's: an address refused, an answer that is not a catalogue,
    // a file that could not be saved, a stop the user asked for. The text
    // says it whole.
    void sendNetworkReplyMessage(QString message);
    // The name tells which download it is, as in the signals below.
    void sendNetworkReplyDownloadProgress(QString fileName, qlonglong bytesReceived, qlonglong bytesTotal);
    // The name is the file name the download was saved under.
    void sendNetworkReplyDownloadDone(QString fileName);
    // A file download ended without its file: refused, failed, timed out or
    // not written. Its error also goes out through sendNetworkReplyInfos or
    // sendNetworkReplyMessage. A download stopped by a forced exit sends only that.
    void sendNetworkReplyDownloadFailed(QString fileName, QString errorString);
    // The local catalogues stand in for the server's: all of them were asked
    // for after a failed catalogue request, and at least one arrived.
    void sendLocalCataloguesLoaded(NetworkCommunicator::FallbackCause cause);
    // Local copies of the catalogues (their file names) were missing or could
    // not be read; the text, for the user, says which and where they were
    // looked for.
    void sendLocalCatalogueInfos(QString message, QStringList fileNames);

public slots:
    void onAskRequestToNetworkReceived(QUrl url, bool isJson);
    // Aborts every request still running, catalogues included.
    void onForceExitReceived();

private slots:
    void onNetworkReplyReceived(QNetworkReply* reply);

private:
    struct PendingRequest
    {
        QUrl address;
        bool isJson = false;
        QString fileName;
        int timeoutSeconds = 0;
        bool forcedExit = false;
        bool localCatalogue = false;
        // Why the request was stopped on its way, when it was.
        QString refusal;
    };

    // A failed transfer's text, whether the network failed it, and whether
    // the server answered at all (it sent a status, whatever came after).
    struct Failure
    {
        QString text;
        bool network = true;
        bool answered = false;
    };

    void sendRequest(const QUrl& url, bool isJson, bool localCatalogue = false);
    void onRedirected(QNetworkReply* reply, const QUrl& target);
    static QString redirectRefusal(const QUrl& from, const QUrl& to);
    void onCatalogueReceived(QNetworkReply* reply, const PendingRequest& request);
    void onLocalCatalogueEnded(bool loaded);
    void requestLocalCatalogues(FallbackCause cause);
    // Returns an error text, empty once the file is saved in every target folder.
    QString saveDownloadedFile(const QByteArray& body, const QString& fileName);
    void abortReply(QNetworkReply* reply);
    Failure failure(QNetworkReply* reply, const PendingRequest& request) const;
    QString localCatalogueUnreadable(QNetworkReply* reply, const QString& reason) const;
    void reportFailure(const Failure& failure);
    void reportDownloadFailure(const QString& fileName, const Failure& failure);

    bool m_fallbackAllowed = true;
    int m_localCataloguesLeft = 0;
    bool m_localCatalogueLoaded = false;
    FallbackCause m_fallbackCause = FallbackCause::ServerUnreachable;
    QSharedPointer<QNetworkAccessManager> m_networkManager;
    // Each reply carries its own request until it has been handled.
    QHash<QNetworkReply*, PendingRequest> m_pendingRequests;
};

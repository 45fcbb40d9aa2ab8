/*
 * Carries out every download of the updater and turns each outcome into signals. A request enters
 * through onAskRequestToNetworkReceived, which refuses non-https addresses and unusable file
 * names. sendRequest then starts it and files a PendingRequest under its reply in
 * m_pendingRequests. Redirects pass through onRedirected, and onNetworkReplyReceived takes the
 * entry out and turns it into a catalogue, a saved file or a failure built by failure(). A failed
 * catalogue request starts, once, the reading of local catalogue copies along the same path with
 * file addresses, and onLocalCatalogueEnded counts those down.
 */
#include "app/catalogue/NetworkCommunicator.h"

#include "app/catalogue/TransferTimeout.h"
#include "app/installed/PluginFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace {

// The extensions that mark a firmware file or an installer; isFirmwareOrInstallerName matches them
// anywhere in the name, not only at its end.
const QStringList& firmwareOrInstallerMarks()
{
    static const QStringList marks = { QStringLiteral(".exe"), QStringLiteral(".hex"), QStringLiteral(".mcs"),
                                       QStringLiteral(".img") };
    return marks;
}

// The operating system's reason when the file cannot be written, empty once
// it is in place. A write that stops short (a full disk) reports no error;
// writing the rest again fails at once and names the cause.
QString writeWholeFile(const QString& path, const QByteArray& body)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // cancelled write leaves any earlier file at the path as it was.
    QSaveFile file(path);
    // Unbuffered, each write reaches the file at once, so a short write shows here rather than at
    // commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 written = 0;
    // Loops because write may take fewer bytes than asked: a 10000-byte body accepted as 6000 and
    // then 4000 ends with written at 10000.
    while (written < body.size()) {
        const qint64 step = file.write(body.constData() + written, body.size() - written);
        if (step <= 0) {
            const QString reason = file.errorString();
            // Discards the temporary file so the partial body is never committed.
            file.cancelWriting();
            return reason;
        }
        written += step;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

NetworkCommunicator::NetworkCommunicator(QObject* parent)
    : QObject(parent)
{
}

NetworkCommunicator::~NetworkCommunicator()
{
    // No request was ever sent, so there is no manager and no reply to stop.
    if (!m_networkManager)
        return;
    // Aborting emits finished at once; nobody is left to hear it.
    disconnect(m_networkManager.data(), nullptr, this, nullptr);
    // The keys are copied first, so the loop works on a fixed list whatever aborting does to the
    // hash.
    const QList<QNetworkReply*> replies = m_pendingRequests.keys();
    for (QNetworkReply* reply : replies)
        abortReply(reply);
    m_pendingRequests.clear();
    m_networkManager.reset();
}

QString NetworkCommunicator::localCatalogueFolder()
{
    // Relative to the working directory, not to the program's own folder, so the result changes
    // with the folder the program is started from.
    return QDir::currentPath() + QStringLiteral("/scripts");
}

QString NetworkCommunicator::downloadsFolder()
{
    return QDir::home().absolutePath() + QStringLiteral("/downloads/");
}

QString NetworkCommunicator::downloadFileName(const QUrl& url)
{
    const QString encoded = url.fileName(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(encoded.toLatin1());
}

bool NetworkCommunicator::isFirmwareOrInstallerName(const QString& fileName)
{
    // Case-insensitive substring test: "TOOL.EXE" and "setup.exe.bak" both count as installers.
    for (const QString& mark : firmwareOrInstallerMarks()) {
        if (fileName.contains(mark, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool NetworkCommunicator::isSecureAddress(const QUrl& url)
{
    // An invalid URL is refused whatever its text; the scheme comparison ignores case, so "HTTPS"
    // passes.
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

const QStringList& NetworkCommunicator::localCatalogueNames()
{
    static const QStringList names = { QStringLiteral("firmwares_admin.json"), QStringLiteral("softwares.json"),
                                       QStringLiteral("plugins.json") };
    return names;
}

QString NetworkCommunicator::missingLocalCataloguesText(const QStringList& fileNames)
{
    return tr("The local copies of the catalogues were not found (looked for %1 in %2): the versions they give cannot "
              "be shown.")
        .arg(fileNames.join(QStringLiteral(", ")), QDir::toNativeSeparators(localCatalogueFolder()));
}

bool NetworkCommunicator::isAcceptableFileName(const QString& fileName)
{
    // "." and ".." would name the folder itself or its parent once joined to it.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return false;
    for (const QChar c : fileName) {
        // Either separator, or the colon of a drive prefix, would let the name reach outside the
        // target folder.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void NetworkCommunicator::onAskRequestToNetworkReceived(QUrl url, bool isJson)
{
    const QString fileName = downloadFileName(url);
    QString refusal;
    // The scheme is checked before the name, so an http address with a bad name is reported as
    // insecure.
    if (!isSecureAddress(url))
        refusal = tr("Refused to download %1: only https addresses are downloaded").arg(url.toDisplayString());
    else if (!isJson && !isAcceptableFileName(fileName))
        refusal = tr("Refused to download %1: the file name \"%2\" is not a plain file name")
                      .arg(url.toDisplayString(), fileName);
    // Refusals carry network false, so they go out as messages; a refused file download also
    // reports its failure under the file name.
    if (refusal.isEmpty())
        sendRequest(url, isJson);
    else if (isJson)
        reportFailure({ refusal, false });
    else
        reportDownloadFailure(fileName, { refusal, false });
}

void NetworkCommunicator::sendRequest(const QUrl& url, bool isJson, bool localCatalogue)
{
    // The manager is made on the first request, not in the constructor; the end of every reply
    // reaches onNetworkReplyReceived through its finished signal.
    if (!m_networkManager) {
        m_networkManager = QSharedPointer<QNetworkAccessManager>::create();
        connect(m_networkManager.data(), &QNetworkAccessManager::finished, this,
                &NetworkCommunicator::onNetworkReplyReceived);
    }
    QNetworkRequest request(url);
    const int timeoutSeconds = nsUpdater::transferTimeoutSeconds();
    // The setting is in seconds and the request takes milliseconds: 30 s becomes 30000 ms.
    request.setTransferTimeout(timeoutSeconds * 1000);
    // Every step of a redirection is checked here, not by the network layer's default.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = m_networkManager->get(request);
    // The entry is filed before control returns to the event loop, so the handlers of this reply's
    // signals can find it.
    m_pendingRequests.insert(
        reply, PendingRequest { url, isJson, downloadFileName(url), timeoutSeconds, false, localCatalogue, QString() });
    connect(reply, &QNetworkReply::redirected, this,
            [this, reply](const QUrl& target) { onRedirected(reply, target); });
    if (!isJson) {
        // A failing reply still reports its bytes as it ends; that report
        // would show the progress dialog for a download that is over.
        const QString fileName = downloadFileName(url);
        // The name is captured in the lambda, so a progress report needs no lookup in
        // m_pendingRequests.
        connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, fileName](qint64 received, qint64 total) {
            if (reply->error() == QNetworkReply::NoError)
                emit sendNetworkReplyDownloadProgress(fileName, received, total);
        });
    }
}

void NetworkCommunicator::onRedirected(QNetworkReply* reply, const QUrl& target)
{
    // A reply no longer in the hash has already been handled; its redirect is ignored.
    const auto pending = m_pendingRequests.find(reply);
    if (pending == m_pendingRequests.end())
        return;
    if (isSecureAddress(target)) {
        // Under the user-verified policy, the reply waits for this signal before it follows the
        // redirect.
        emit reply->redirectAllowed();
        return;
    }
    // The refusal is stored before aborting: the abort ends the reply with a cancelled-operation
    // error, and failure() reads the stored refusal first so the user is told the real cause.
    pending.value().refusal = redirectRefusal(pending.value().address, target);
    abortReply(reply);
}

QString NetworkCommunicator::redirectRefusal(const QUrl& from, const QUrl& to)
{
    return tr("Refused to follow %1 to %2: only https addresses are downloaded")
        .arg(from.toDisplayString(), to.toDisplayString());
}

void NetworkCommunicator::requestLocalCatalogues(FallbackCause cause)
{
    // Cleared so that a failing local catalogue, itself a JSON request, cannot start another
    // fallback; nothing shown here sets it again.
    m_fallbackAllowed = false;
    m_localCatalogueLoaded = false;
    m_fallbackCause = cause;
    const QString folder = localCatalogueFolder();
    QStringList present;
    QStringList missing;
    for (const QString& name : localCatalogueNames())
        (QFileInfo(folder + QLatin1Char('/') + name).isFile() ? present : missing).append(name);
    // Started from another folder than its own, the program finds none.
    if (!missing.isEmpty())
        emit sendLocalCatalogueInfos(missingLocalCataloguesText(missing), missing);
    // The countdown covers only the files asked for; with none present it stays 0,
    // onLocalCatalogueEnded is never called and sendLocalCataloguesLoaded is not sent.
    m_localCataloguesLeft = int(present.size());
    for (const QString& name : present)
        sendRequest(QUrl::fromLocalFile(folder + QLatin1Char('/') + name), true, true);
}

void NetworkCommunicator::onLocalCatalogueEnded(bool loaded)
{
    m_localCatalogueLoaded = m_localCatalogueLoaded || loaded;
    // Example: three requests of which only the second loads take the counter to 2, 1, then 0; the
    // flag is true by then, so the signal goes out once, at the last one.
    if (--m_localCataloguesLeft == 0 && m_localCatalogueLoaded)
        emit sendLocalCataloguesLoaded(m_fallbackCause);
}

void NetworkCommunicator::onForceExitReceived()
{
    QList<QNetworkReply*> running;
    // Marks first and aborts afterwards: an abort emits finished at once, and its handler erases
    // the reply from the hash, which would break this iteration.
    for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end(); ++it) {
        // Replies that have already finished are left to their own finished handling.
        if (it.key()->isRunning()) {
            it.value().forcedExit = true;
            running.append(it.key());
        }
    }
    for (QNetworkReply* reply : running)
        abortReply(reply);
}

void NetworkCommunicator::abortReply(QNetworkReply* reply)
{
    // Disconnected first, so the bytes an aborted reply reports never reach the progress signal.
    disconnect(reply, &QNetworkReply::downloadProgress, this, nullptr);
    // Only a reply that has not finished is aborted.
    if (!reply->isFinished())
        reply->abort();
}

// The network layer calls a time-out a cancelled operation, as it calls a
// forced exit; the user is told which it was. Only a reply that failed on
// the network, or timed out, is a network error.
NetworkCommunicator::Failure NetworkCommunicator::failure(QNetworkReply* reply, const PendingRequest& request) const
{
    // Only a redirection is refused on the way: the server answered.
    if (!request.refusal.isEmpty())
        return { request.refusal, false, true };
    // A redirection to neither http nor https is refused by the network
    // layer itself, before it is offered here, with a text that names nothing.
    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A valid status attribute means an HTTP answer arrived, whatever failed after it.
    const bool answered = statusCode.isValid();
    const int status = statusCode.toInt();
    const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
    if (status >= 300 && status < 400 && location.isValid() && !isSecureAddress(reply->url().resolved(location)))
        return { redirectRefusal(request.address, reply->url().resolved(location)), false, true };
    // Checked before the error code, because a forced exit and a time-out both end as a cancelled
    // operation.
    if (request.forcedExit)
        return { tr("The transfer of %1 was stopped at the user's request").arg(request.address.toDisplayString()),
                 false, answered };
    // An error status is the server's answer, not a failure of the network.
    if (status >= 400)
        return { tr("The update server answered %1 %2 for %3")
                     .arg(status)
                     .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), request.fileName),
                 false, true };
    // Refusals and forced exits have already returned above, so a cancelled or timed-out reply
    // here is reported as a time-out; with a 30 s setting, the text names 30 s.
    const bool timedOut =
        reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError;
    // network is true, so the widget adds that this is a network error.
    if (!timedOut)
        return { reply->errorString(), true, answered };
    return { tr("Nothing received from %1 for %2 s: the transfer was stopped")
                 .arg(reply->url().toDisplayString())
                 .arg(request.timeoutSeconds),
             true, answered };
}

void NetworkCommunicator::reportFailure(const Failure& failure)
{
    // The network flag picks sendNetworkReplyInfos, which the widget presents as a network error,
    // over sendNetworkReplyMessage, whose text stands alone.
    if (failure.network)
        emit sendNetworkReplyInfos(failure.text);
    else
        emit sendNetworkReplyMessage(failure.text);
}

void NetworkCommunicator::reportDownloadFailure(const QString& fileName, const Failure& failure)
{
    // A file failure goes out twice: once as the general report and once under its file name.
    reportFailure(failure);
    emit sendNetworkReplyDownloadFailed(fileName, failure.text);
}

void NetworkCommunicator::onNetworkReplyReceived(QNetworkReply* reply)
{
    const auto pending = m_pendingRequests.find(reply);
    // A reply without an entry is only freed.
    if (pending == m_pendingRequests.end()) {
        reply->deleteLater();
        return;
    }
    // Copied and erased before handling: handling can start the local catalogue requests, and
    // their insertions into the hash would invalidate the iterator.
    const PendingRequest request = pending.value();
    m_pendingRequests.erase(pending);

    if (reply->error() != QNetworkReply::NoError) {
        const Failure failed = failure(reply, request);
        // A local copy reports through sendLocalCatalogueInfos, naming its file; a download
        // stopped by a forced exit sends no per-file failure.
        if (request.localCatalogue)
            emit sendLocalCatalogueInfos(localCatalogueUnreadable(reply, failed.text), { request.fileName });
        else if (request.isJson || request.forcedExit)
            reportFailure(failed);
        else
            reportDownloadFailure(request.fileName, failed);
        // A request the user stopped says nothing of the server.
        if (request.isJson && m_fallbackAllowed && !request.forcedExit)
            requestLocalCatalogues(failed.answered ? FallbackCause::NotACatalogue : FallbackCause::ServerUnreachable);
        // Runs after the report, so a failing last local copy is reported before the countdown
        // ends.
        if (request.localCatalogue)
            onLocalCatalogueEnded(false);
    } else if (request.isJson) {
        onCatalogueReceived(reply, request);
    } else {
        // An empty error text means every target folder was written.
        const QString error = saveDownloadedFile(reply->readAll(), request.fileName);
        if (error.isEmpty())
            emit sendNetworkReplyDownloadDone(request.fileName);
        else
            reportDownloadFailure(request.fileName, { error, false });
    }
    // deleteLater, not delete: the reply is still inside its own finished emission.
    reply->close();
    reply->deleteLater();
}

// A proxy's or a portal's page, or a cut-off file, is no catalogue: the
// server is then of no more use than an unreachable one.
void NetworkCommunicator::onCatalogueReceived(QNetworkReply* reply, const PendingRequest& request)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    // Only a JSON object counts; an array, invalid JSON (a null document), a page or a cut-off
    // body does not.
    const bool readable = document.isObject();
    if (readable) {
        // Local copies go out through the same signal as the server's catalogues.
        emit sendNetworkReply(document);
    } else if (request.localCatalogue) {
        emit sendLocalCatalogueInfos(localCatalogueUnreadable(reply, tr("it is not a catalogue")),
                                     { request.fileName });
    } else {
        emit sendNetworkReplyMessage(tr("The update server's answer could not be read: %1 did not return a catalogue")
                                         .arg(reply->url().toDisplayString()));
        // Falls back only if no fallback has started yet.
        if (m_fallbackAllowed)
            requestLocalCatalogues(FallbackCause::NotACatalogue);
    }
    if (request.localCatalogue)
        onLocalCatalogueEnded(readable);
}

QString NetworkCommunicator::localCatalogueUnreadable(QNetworkReply* reply, const QString& reason) const
{
    // toLocalFile gives the path of the file URL, shown with the platform's separators.
    return tr("The local copy %1 of a catalogue could not be read: %2")
        .arg(QDir::toNativeSeparators(reply->url().toLocalFile()), reason);
}

QString NetworkCommunicator::saveDownloadedFile(const QByteArray& body, const QString& fileName)
{
    // Checked again here because it guards the join with each folder below.
    if (!isAcceptableFileName(fileName))
        return tr("Could not save \"%1\": not a plain file name").arg(fileName);

    QStringList folders;
    // Installers and firmware go to one folder; a plugin file is written to every plugin folder
    // that exists.
    if (isFirmwareOrInstallerName(fileName)) {
        const QString folder = downloadsFolder();
        if (!QDir().mkpath(folder))
            return tr("Could not save %1: the folder %2 cannot be created").arg(fileName, folder);
        folders.append(folder);
    } else {
        for (const QString& folder : nsUpdater::acquisitionPluginFolders()) {
            // Missing folders are skipped; it is an error only when none exists.
            if (QFileInfo(folder).isDir())
                folders.append(folder);
        }
        if (folders.isEmpty())
            return tr("Could not save %1: no plugin folder of the acquisition program was found").arg(fileName);
    }

    QStringList failures;
    // A failing folder does not stop the others; the reasons of all failing folders are joined.
    for (const QString& folder : folders) {
        // canonicalFilePath is empty for a folder that does not exist, and the test below refuses
        // that case.
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        const QString path = QDir(canonicalFolder).absoluteFilePath(fileName);
        const QFileInfo target(path);
        // An existing target is resolved through links: a plugin file that is a link to a file
        // elsewhere resolves outside the folder and is refused instead of being written through.
        const QString resolved = target.exists() ? target.canonicalFilePath() : path;
        if (canonicalFolder.isEmpty() || QFileInfo(resolved).absolutePath() != canonicalFolder) {
            failures.append(tr("%1 lies outside %2").arg(path, folder));
            continue;
        }
        const QString failure = writeWholeFile(path, body);
        if (!failure.isEmpty())
            failures.append(QStringLiteral("%1: %2").arg(path, failure));
    }
    if (failures.isEmpty())
        return {};
    // Example: with two folders, one of them failing, the text reads "Could not save x: <path>:
    // <reason>", and the other copy stays written.
    return tr("Could not save %1: %2").arg(fileName, failures.join(QStringLiteral("; ")));
}

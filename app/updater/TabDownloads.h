#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The downloads of the Plugins and Softwares tabs under way, by the name the
// catalogue client reports each under. They are apart from the Devices tab's
// firmware update, whose download its own state holds.
class TabDownloads
{
public:
    enum class Kind {
        Plugin,
        Installer,
    };

    // An installer's download carries the program it updates.
    static constexpr int NoProgram = -1;

    void add(const QUrl& url, const QString& fileName, Kind kind, int program = NoProgram);
    // The kind of a download of that name, which is no longer under way;
    // none when no download of that name was.
    std::optional<Kind> take(const QString& fileName);
    bool contains(const QString& fileName) const;
    bool containsProgram(int program) const;
    // The address of the download of that name under way; empty when none is.
    QUrl url(const QString& fileName) const;
    // The program whose installer is downloaded under that name.
    int program(const QString& fileName) const;
    bool isEmpty() const;
    void clear();

private:
    struct Download
    {
        QUrl url;
        QString fileName;
        Kind kind;
        int program;
    };

    const Download* find(const QString& fileName) const;

    QList<Download> m_downloads;
};

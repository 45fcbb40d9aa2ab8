#pragma once

#include <QList>
#include <QString>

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

    void add(const QString& fileName, Kind kind);
    // The kind of a download of that name, which is no longer under way;
    // none when no download of that name was.
    std::optional<Kind> take(const QString& fileName);
    bool contains(const QString& fileName) const;
    bool isEmpty() const;
    void clear();

private:
    struct Download
    {
        QString fileName;
        Kind kind;
    };

    QList<Download> m_downloads;
};

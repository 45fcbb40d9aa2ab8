#include "app/updater/TabDownloads.h"

void TabDownloads::add(const QString& fileName, Kind kind)
{
    m_downloads.append({ fileName, kind });
}

std::optional<TabDownloads::Kind> TabDownloads::take(const QString& fileName)
{
    for (int i = 0; i < m_downloads.size(); ++i) {
        if (m_downloads.at(i).fileName == fileName)
            return m_downloads.takeAt(i).kind;
    }
    return std::nullopt;
}

bool TabDownloads::contains(const QString& fileName) const
{
    for (const Download& download : m_downloads) {
        if (download.fileName == fileName)
            return true;
    }
    return false;
}

bool TabDownloads::isEmpty() const
{
    return m_downloads.isEmpty();
}

void TabDownloads::clear()
{
    m_downloads.clear();
}

/*
 * Keeps the tabs' downloads in a list in order of adding and finds them by exact, case-sensitive
 * file name, the first match winning. Each lookup answers with an empty value, null or NoProgram
 * when nothing matches, and only take removes an entry.
 */
#include "app/updater/TabDownloads.h"

void TabDownloads::add(const QUrl& url, const QString& fileName, Kind kind, int program)
{
    // A name already listed is added again; lookups then see the older entry, and take removes one
    // entry per call.
    m_downloads.append({ url, fileName, kind, program });
}

std::optional<TabDownloads::Kind> TabDownloads::take(const QString& fileName)
{
    for (int i = 0; i < m_downloads.size(); ++i) {
        if (m_downloads.at(i).fileName == fileName)
            return m_downloads.takeAt(i).kind;
    }
    return std::nullopt;
}

const TabDownloads::Download* TabDownloads::find(const QString& fileName) const
{
    for (const Download& download : m_downloads) {
        if (download.fileName == fileName)
            return &download;
    }
    return nullptr;
}

bool TabDownloads::contains(const QString& fileName) const
{
    return find(fileName) != nullptr;
}

bool TabDownloads::containsProgram(int program) const
{
    // NoProgram never matches, so downloads added without a program never answer true.
    if (program == NoProgram)
        return false;
    for (const Download& download : m_downloads) {
        if (download.program == program)
            return true;
    }
    return false;
}

QUrl TabDownloads::url(const QString& fileName) const
{
    const Download* download = find(fileName);
    return download ? download->url : QUrl();
}

int TabDownloads::program(const QString& fileName) const
{
    const Download* download = find(fileName);
    return download ? download->program : NoProgram;
}

bool TabDownloads::isEmpty() const
{
    return m_downloads.isEmpty();
}

void TabDownloads::clear()
{
    m_downloads.clear();
}

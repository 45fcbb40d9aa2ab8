/*
 * Starts each downloaded installer as a detached process and deletes its file once that process
 * finishes or cannot start. Started processes sit in m_installers under their paths behind
 * QPointer, so an entry turns null once its process is deleted and isRunning then reads false. Two
 * handlers on sendFinished split the cleanup. One runs in the process's own context and removes
 * the file and the process even after this object is gone. The other runs in this object's
 * context, drops the entry and announces the end.
 */
#include "app/installed/InstallerRunner.h"

#include "app/updater/VEKUpdaterWidgetTexts.h"
#include "platform/DetachedProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

void removeInstaller(const QString& path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

} // namespace

InstallerRunner::InstallerRunner(QObject* parent)
    : QObject(parent)
{
}

bool InstallerRunner::isRunning(const QString& installerPath) const
{
    // An unknown path gives a null pointer, as does a process already deleted, and both read as
    // not running.
    const QPointer<DetachedProcess> installer = m_installers.value(installerPath);
    return installer && installer->isRunning();
}

void InstallerRunner::startInstaller(const QString& installerPath)
{
#ifdef Q_OS_UNIX
    if (QFile::exists(installerPath)) {
        QFile::setPermissions(installerPath,
                              QFile::permissions(installerPath) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
#endif
    // Held by the application, not by this object: whoever started it may
    // go while it runs.
    auto* installer = new DetachedProcess(QCoreApplication::instance());
    if (!installer->start(installerPath)) {
        const QString reason = installer->errorString();
        delete installer;
        removeInstaller(installerPath);
        emit sendInstallerStartFailed(installerPath,
                                      VEKUpdaterWidgetTexts::tr("The installer %1 could not be started: %2")
                                          .arg(QFileInfo(installerPath).fileName(), reason));
        return;
    }
    // One process per installer, so a second one does not cut the first short.
    m_installers.insert(installerPath, installer);
    connect(installer, &DetachedProcess::sendFinished, installer, [installer, installerPath] {
        removeInstaller(installerPath);
        installer->deleteLater();
    });
    connect(installer, &DetachedProcess::sendFinished, this, [this, installer, installerPath] {
        // A later start from the same path replaces the entry, so only this process's own entry is
        // dropped and a newer one stays tracked.
        if (m_installers.value(installerPath) == installer)
            m_installers.remove(installerPath);
        emit sendInstallerFinished(installerPath);
    });
}

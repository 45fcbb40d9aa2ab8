#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class DetachedProcess;

// Runs a downloaded installer on its own, without arguments, and deletes
// its file once it has ended or when it could not be started, so no
// installer is left behind in the downloads folder. An installer outlives
// this object and the program: neither's end cuts it short. While the
// program runs, its file goes with its end even when this object is gone.
class InstallerRunner : public QObject
{
    Q_OBJECT

public:
    explicit InstallerRunner(QObject* parent = nullptr);

    // True while an installer started from that path still runs.
    bool isRunning(const QString& installerPath) const;

public slots:
    // On Unix the file is made executable first (a download never is).
    void startInstaller(const QString& installerPath);

signals:
    // The installer has ended (whatever its result) and its file is gone.
    void sendInstallerFinished(QString installerPath);
    // The installer could not be started; its file is gone. The text is for
    // the user.
    void sendInstallerStartFailed(QString installerPath, QString message);

private:
    QHash<QString, QPointer<DetachedProcess>> m_installers;
};

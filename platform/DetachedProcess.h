#pragma once

#include <QObject>
#include <QString>

// A program started on its own: nothing of this program ends it, neither
// this object's end nor this program's, and it holds none of this
// program's standard streams or open files. While this object lives it
// tells, once, when the program has ended, and leaves nothing of it behind.
//
// Destroyed while the program still runs, it stops watching; on Unix the
// program's end then stays unreaped until this program ends. Keep it for as
// long as the program may run (for example under the application object).
class DetachedProcess : public QObject
{
    Q_OBJECT

public:
    explicit DetachedProcess(QObject* parent = nullptr);
    ~DetachedProcess() override;

    DetachedProcess(const DetachedProcess&) = delete;
    DetachedProcess& operator=(const DetachedProcess&) = delete;

    // Starts the program without arguments, in the current folder; false,
    // with errorString(), when it could not be started. Once only.
    bool start(const QString& program);
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_errorString; }

signals:
    void sendFinished();

private:
    void onEnded();
    void stopWatching();

    bool m_running = false;
    QString m_errorString;
    // The process id on Unix; on Windows its handle.
    qintptr m_process = -1;
    // On Linux a descriptor that reads as ready once the process has ended.
    int m_endDescriptor = -1;
    // What tells of the end: a notifier on the end, or a timer that looks.
    QObject* m_watch = nullptr;
};

#include "platform/DetachedProcess.h"

#include <QTimer>

#ifdef Q_OS_WIN
#include <QDir>
#include <QWinEventNotifier>

#include <qt_windows.h>
#include <shellapi.h>

#include <string>
#else
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

#ifndef Q_OS_WIN
// Where the kernel has no process descriptors, the end is looked for this often.
constexpr int EndLookMs = 500;

int openEndDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid)
    errno = ENOSYS;
    return -1;
#endif
}

// True once the process has ended; it is reaped then, so no zombie stays.
bool reapedAfterItsEnd(pid_t pid)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int result = 0;
    do {
        result = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG);
    } while (result < 0 && errno == EINTR);
    // ECHILD: it is no child of ours any more, so it has ended all the same.
    return result < 0 ? errno == ECHILD : info.si_pid != 0;
}
#endif

} // namespace

DetachedProcess::DetachedProcess(QObject* parent)
    : QObject(parent)
{
}

DetachedProcess::~DetachedProcess()
{
    stopWatching();
}

#ifdef Q_OS_WIN

// Through the shell, which also asks for the rights an installer needs. The
// process is in no job of ours, so this program's end leaves it running.
bool DetachedProcess::start(const QString& program)
{
    if (m_running || m_process != -1)
        return false;
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        m_errorString = qt_error_string(int(GetLastError()));
        return false;
    }
    m_running = true;
    // Handed to a program that already ran: its end cannot be seen.
    if (!info.hProcess)
        return true;
    m_process = qintptr(info.hProcess);
    auto* notifier = new QWinEventNotifier(info.hProcess, this);
    connect(notifier, &QWinEventNotifier::activated, this, &DetachedProcess::onEnded);
    m_watch = notifier;
    return true;
}

void DetachedProcess::onEnded()
{
    stopWatching();
    m_running = false;
    emit sendFinished();
}

void DetachedProcess::stopWatching()
{
    if (auto* notifier = qobject_cast<QWinEventNotifier*>(m_watch))
        notifier->setEnabled(false);
    if (m_watch) {
        m_watch->deleteLater();
        m_watch = nullptr;
    }
    if (m_process != -1) {
        CloseHandle(HANDLE(m_process));
        m_process = -1;
    }
}

#else

// A child of ours in a session of its own, so that neither this program's
// end nor its terminal's signals reach it. Until this program reaps it, its
// id names no other process, so the watch opened here is its own.
bool DetachedProcess::start(const QString& program)
{
    if (m_running || m_process != -1)
        return false;
    const QByteArray path = QFile::encodeName(program);
    char* const argv[] = { const_cast<char*>(path.constData()), nullptr };

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // None of our streams: a terminal or pipe that goes with this program
    // must neither end it nor be held open by it.
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#else
    flags |= POSIX_SPAWN_SETPGROUP;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        m_errorString = qt_error_string(error);
        return false;
    }
    m_process = pid;
    m_running = true;

    m_endDescriptor = openEndDescriptor(pid);
    if (m_endDescriptor >= 0) {
        auto* notifier = new QSocketNotifier(qintptr(m_endDescriptor), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &DetachedProcess::onEnded);
        m_watch = notifier;
    } else {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &DetachedProcess::onEnded);
        timer->start(EndLookMs);
        m_watch = timer;
    }
    return true;
}

void DetachedProcess::onEnded()
{
    if (!m_running || !reapedAfterItsEnd(pid_t(m_process)))
        return;
    stopWatching();
    m_running = false;
    m_process = -1;
    emit sendFinished();
}

void DetachedProcess::stopWatching()
{
    if (auto* notifier = qobject_cast<QSocketNotifier*>(m_watch))
        notifier->setEnabled(false);
    if (auto* timer = qobject_cast<QTimer*>(m_watch))
        timer->stop();
    if (m_watch) {
        m_watch->deleteLater();
        m_watch = nullptr;
    }
    if (m_endDescriptor >= 0) {
        ::close(m_endDescriptor);
        m_endDescriptor = -1;
    }
}

#endif

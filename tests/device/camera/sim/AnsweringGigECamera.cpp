/*
 * Runs Aravis's simulated GigE camera as a child process on the loopback interface and makes start
 * wait until a discovery probe lists a camera. When asked for an undescribed camera, it first
 * writes an empty feature description into a temporary file and points the program at it. Both
 * unavailableReason and start look the program up on the PATH. The destructor stops the process
 * before the temporary file goes with the object.
 */
#include "tests/device/camera/sim/AnsweringGigECamera.h"

#include "device/camera/aravis/GigEDiscoveryProbe.h"

#include <QStandardPaths>

namespace {

const char* const Program = "arv-fake-gv-camera-0.8";
// Looks of a second each allowed for a camera just started to answer: only
// catches "never".
constexpr int MaxLooks = 20;

} // namespace

AnsweringGigECamera::~AnsweringGigECamera()
{
    // A camera that was never started, or that has already exited, needs no stopping.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Members are destroyed after this body, so waiting here ends the process before m_description
    // removes the file it may still read.
    m_process.waitForFinished();
}

QString AnsweringGigECamera::unavailableReason()
{
    return QStandardPaths::findExecutable(QLatin1String(Program)).isEmpty()
               ? QStringLiteral("%1 (package aravis-tools) is not installed").arg(QLatin1String(Program))
               : QString();
}

bool AnsweringGigECamera::start(Features features)
{
    // The same address and serial are used at each start, so a camera started again is the camera
    // listed before.
    QStringList arguments = { "-i", "127.0.0.1", "-s", "FACE5" };
    if (features == Features::Undescribed) {
        const QByteArray empty = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<RegisterDescription xmlns=\"http://www.genicam.org/GenApi/Version_1_0\">"
                                 "</RegisterDescription>\n";
        // open() creates the temporary file. The flush makes the bytes visible to the program
        // while the file stays open. Any failure returns before a process is started.
        if (!m_description.open() || m_description.write(empty) != empty.size() || !m_description.flush())
            return false;
        arguments << "-g" << m_description.fileName();
    }
    m_process.start(QStandardPaths::findExecutable(QLatin1String(Program)), arguments);
    // Started only means the process launched, not that it answers yet, which is why the looks
    // follow.
    if (!m_process.waitForStarted())
        return false;
    const DShowLib::LookStop neverStopped;
    GigEDiscoveryProbe probe;
    // Any listed camera ends the wait, since the probe's cameras are not filtered by serial.
    for (int look = 0; look < MaxLooks; ++look) {
        if (!probe.look(neverStopped).cameras.isEmpty())
            return true;
    }
    return false;
}

/*
 * Forwards looks and opens to an inner backend. It signals each look before forwarding it, and
 * wraps each opened device in a WatchedCameraDevice whose callbacks count frames and open cameras.
 * lastOpened gives the latest wrapper only while someone else still holds it.
 */
#include "tests/device/camera/sim/WatchingCameraBackend.h"

WatchingCameraBackend::WatchingCameraBackend(QSharedPointer<DShowLib::CameraBackend> inner)
    : m_inner(inner)
{
}

QList<DShowLib::CameraEntry> WatchingCameraBackend::cameras(const DShowLib::LookStop& stop)
{
    // Emitted on the looking thread before the inner backend is asked.
    emit lookBegun();
    return m_inner->cameras(stop);
}

// The backend outlives every camera it opened: the camera layer keeps it
// until the program ends.
QSharedPointer<DShowLib::CameraDevice> WatchingCameraBackend::open(const QString& id)
{
    const QSharedPointer<DShowLib::CameraDevice> camera = m_inner->open(id);
    if (!camera)
        return {};
    // Counted up before wrapping; the wrapper's second callback counts it back down.
    ++m_openCameras;
    const auto watched = QSharedPointer<WatchedCameraDevice>::create(
        camera, [this] { emit frameDelivered(++m_frames); }, [this] { --m_openCameras; });
    QMutexLocker locker(&m_lastLock);
    // Held weakly, so this backend never keeps a camera open.
    m_last = watched;
    return watched;
}

QSharedPointer<WatchedCameraDevice> WatchingCameraBackend::lastOpened() const
{
    QMutexLocker locker(&m_lastLock);
    return m_last.toStrongRef();
}

int WatchingCameraBackend::watchIntervalMs() const
{
    return m_inner->watchIntervalMs();
}

/*
 * Keeps the scripted list, the devices, the opened ids and the looking threads behind one mutex,
 * so the test thread and the threads that look or open may use them at once. Entries made by
 * camera() carry the id that setDevice and open go by.
 */
#include "tests/device/camera/sim/ScriptedCameraBackend.h"

#include <QMutexLocker>

DShowLib::CameraEntry ScriptedCameraBackend::camera(const QString& model, const QString& serial,
                                                    std::array<int, 4> driverVersion)
{
    DShowLib::CameraEntry entry;
    // For example, model "Cam" and serial "7" give the id "Cam-7".
    entry.id = model + QLatin1Char('-') + serial;
    entry.model = model;
    entry.serial = serial;
    entry.driverVersion = driverVersion;
    return entry;
}

void ScriptedCameraBackend::setCameras(const QList<DShowLib::CameraEntry>& cameras)
{
    QMutexLocker locker(&m_lock);
    m_cameras = cameras;
}

int ScriptedCameraBackend::looksFrom(QThread* thread) const
{
    QMutexLocker locker(&m_lock);
    return int(m_lookers.count(thread));
}

QList<DShowLib::CameraEntry> ScriptedCameraBackend::cameras(const DShowLib::LookStop& stop)
{
    QMutexLocker locker(&m_lock);
    // The thread is recorded even for a look that was stopped.
    m_lookers.append(QThread::currentThread());
    return stop.requested() ? QList<DShowLib::CameraEntry>() : m_cameras;
}

void ScriptedCameraBackend::setDevice(const QString& id, QSharedPointer<ScriptedCameraDevice> device)
{
    QMutexLocker locker(&m_lock);
    m_devices.insert(id, device);
}

QStringList ScriptedCameraBackend::opened() const
{
    QMutexLocker locker(&m_lock);
    return m_opened;
}

QSharedPointer<DShowLib::CameraDevice> ScriptedCameraBackend::open(const QString& id)
{
    QMutexLocker locker(&m_lock);
    m_opened << id;
    // An id with no device gives a null pointer but is still recorded in m_opened.
    return m_devices.value(id);
}

#pragma once

#include "device/camera/library/CameraBackend.h"
#include "device/camera/library/LookStop.h"

#include <QSharedPointer>

#include <functional>
#include <thread>

namespace DShowLib {

// Looks at the backend's camera list on a thread of its own and calls back
// whenever the list differs from the previous look.
class DeviceListWatcher
{
public:
    using Notice = std::function<void(const QList<CameraEntry>&)>;

    DeviceListWatcher(QSharedPointer<CameraBackend> backend, Notice notice);
    ~DeviceListWatcher();

    DeviceListWatcher(const DeviceListWatcher&) = delete;
    DeviceListWatcher& operator=(const DeviceListWatcher&) = delete;

    // Ends the look in progress and the watch without waiting for the
    // thread, from any thread.
    void requestStop();
    // Returns once the thread has ended; no notice comes after it.
    void stop();

private:
    void watch();

    QSharedPointer<CameraBackend> m_backend;
    Notice m_notice;
    LookStop m_stop;
    std::thread m_thread;
};

} // namespace DShowLib

#include "device/camera/library/DeviceListWatcher.h"

#include <chrono>

namespace DShowLib {

DeviceListWatcher::DeviceListWatcher(QSharedPointer<CameraBackend> backend, Notice notice)
    : m_backend(backend)
    , m_notice(std::move(notice))
{
    m_thread = std::thread([this] { watch(); });
}

DeviceListWatcher::~DeviceListWatcher()
{
    stop();
}

void DeviceListWatcher::requestStop()
{
    m_stop.request();
}

void DeviceListWatcher::stop()
{
    m_stop.request();
    if (m_thread.joinable())
        m_thread.join();
}

void DeviceListWatcher::watch()
{
    // The first look only learns the list: the grabber makes its own first
    // pass, so there is nothing to announce yet.
    QList<CameraEntry> previous = m_backend->cameras(m_stop);
    const auto interval = std::chrono::milliseconds(m_backend->watchIntervalMs());
    while (!m_stop.waitFor(interval)) {
        const QList<CameraEntry> current = m_backend->cameras(m_stop);
        // A look the stop ended lists nothing, though no camera went.
        if (m_stop.requested())
            return;
        if (current != previous) {
            previous = current;
            m_notice(current);
        }
    }
}

} // namespace DShowLib

/*
 * Keeps one stop flag under a mutex; request sets it for good and wakes waiters, which recheck it
 * before returning.
 */
#include "device/camera/library/LookStop.h"

namespace DShowLib {

void LookStop::request()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requested = true;
    }
    // Notified after the lock is released, so woken waiters do not at once block on it again.
    m_asked.notify_all();
}

bool LookStop::requested() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requested;
}

bool LookStop::waitFor(std::chrono::milliseconds time) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_asked.wait_for(guard, time, [this] { return m_requested; });
}

} // namespace DShowLib

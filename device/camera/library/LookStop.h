#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace DShowLib {

// Tells the looks at the camera list of one caller to end early, for the
// caller's end: a look that waits (for the cameras' answers, for the next
// look) wakes at once. Asked once, from any thread; it stays asked.
class LookStop
{
public:
    void request();
    bool requested() const;
    // Waits up to the given time; true when the stop was asked by then.
    bool waitFor(std::chrono::milliseconds time) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_asked;
    bool m_requested = false;
};

} // namespace DShowLib

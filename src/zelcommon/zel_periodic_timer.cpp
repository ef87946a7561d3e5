/*
 * Runs the callback on a thread that waits on the stop event between calls, so a stop cuts the
 * wait short.
 */
#include "zelcommon/zel_periodic_timer.h"

namespace ZEL {

void PeriodicTimer::Start(int interval_ms, std::function<void()> callback) {
    std::lock_guard lock(_Mutex);
    if (_Thread.Joinable()) return;
    // The last `Stop` left the event set, which would end the new thread before its first call.
    _StopRequested.Reset();
    _Thread = Thread("zel-timer", [this, interval_ms, callback = std::move(callback)] {
        while (!_StopRequested.WaitFor(std::chrono::milliseconds(interval_ms))) callback();
    });
}

void PeriodicTimer::Stop() {
    std::lock_guard lock(_Mutex);
    _StopRequested.Set();
    _Thread.Join();
}

}  // namespace ZEL

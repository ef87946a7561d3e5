#pragma once

#include <functional>
#include <mutex>

#include "zelcommon/zel_thread.h"

namespace ZEL {

/// Runs one callback again and again on a thread of its own. Any thread but that one may start and stop it.
class PeriodicTimer {
public:
    ~PeriodicTimer() { Stop(); }

    /// The first call comes one interval from now, each further one an interval after the last has returned.
    /// A running timer keeps its callback and drops this one.
    void Start(int interval_ms, std::function<void()> callback);

    /// Returns once a running call has ended; none follows. The timer can then be started again.
    void Stop();

private:
    std::mutex _Mutex;
    Event _StopRequested;
    Thread _Thread;
};

}  // namespace ZEL

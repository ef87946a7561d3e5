#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "zelcommon/zel_periodic_timer.h"

namespace ZEL::Demuxer {

/// Reports, from a timer's thread, when an input falls silent for more than two seconds and when it comes back.
/// It reports nothing before the first packet.
class StallWatchdog {
public:
    static constexpr std::chrono::milliseconds kStallAfter{2000};
    /// A server that restarts during an outage never closes the old connection, so a silence this long counts as its
    /// end.
    static constexpr std::chrono::seconds kDeadAfter{15};

    /// Either event may be empty.
    void Start(std::function<void()> on_stall, std::function<void()> on_resume);
    /// No event runs once this has returned.
    void Stop() { _Timer.Stop(); }

    void NotePacket() { _LastPacket = Clock::now(); }
    /// Zero before the first packet.
    std::chrono::milliseconds SilentFor() const;

private:
    using Clock = std::chrono::steady_clock;

    std::atomic<Clock::time_point> _LastPacket{};
    PeriodicTimer _Timer;
};

}  // namespace ZEL::Demuxer

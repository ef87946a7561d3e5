/*
 * Compares the time since the latest packet with the stall limit on each timer tick, and reports
 * only changes between silent and flowing.
 */
#include "zeldemuxer/zel_stall_watchdog.h"

namespace ZEL::Demuxer {
namespace {

constexpr int kCheckIntervalMs = 1000;

}  // namespace

void StallWatchdog::Start(std::function<void()> on_stall, std::function<void()> on_resume) {
    _Timer.Start(kCheckIntervalMs,
                 [this, stall = std::move(on_stall), resume = std::move(on_resume), was_stalled = false]() mutable {
                     const bool stalled = SilentFor() > kStallAfter;
                     // Silences of 1500, 2500 and 3500 ms at successive ticks call `stall` once,
                     // at the second.
                     if (std::exchange(was_stalled, stalled) == stalled) return;
                     if (const auto& event = stalled ? stall : resume) event();
                 });
}

std::chrono::milliseconds StallWatchdog::SilentFor() const {
    const Clock::time_point last = _LastPacket;
    if (last == Clock::time_point{}) return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last);
}

}  // namespace ZEL::Demuxer

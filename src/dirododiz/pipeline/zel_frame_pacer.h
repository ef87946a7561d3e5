#pragma once

#include <chrono>
#include <cstdint>

#include "dirododiz/outputs/zel_output_timing.h"
#include "platform/ffmpeg.h"

namespace ZEL {

/// Decides which of a stream's decoded pictures are not shown: those above the host's frame-rate limit, and those that
/// follow a packet which took too long. It reads no clock, and one thread uses it.
class FramePacer {
public:
    using Time = std::chrono::steady_clock::time_point;

    /// Skips nothing for slowness.
    FramePacer() = default;
    /// A live major stream skips as many pictures as it has fallen behind, a live sub stream one.
    static FramePacer ForMajor(AVRational frame_rate);
    static FramePacer ForSub(AVRational frame_rate);

    /// Before each packet is decoded. `max_frame_rate` is a limit from 1 to 49.
    void BeginPacket(Time now, uint32_t max_frame_rate);
    /// After it, with the time that it took. True when pictures will be skipped to catch up.
    bool EndPacket(std::chrono::milliseconds elapsed);

    /// For each decoded picture: whether to drop it.
    bool TakeSkip();

private:
    FramePacer(std::chrono::milliseconds budget, int64_t max_skips) : _Budget(budget), _MaxSkips(max_skips) {}

    std::chrono::milliseconds _Budget = std::chrono::milliseconds::max();
    int64_t _MaxSkips = 0;
    int64_t _SkipsDue = 0;
    bool _CatchingUp = false;
    FrameRateLimit _Limit;
    bool _Skip = false;
};

}  // namespace ZEL

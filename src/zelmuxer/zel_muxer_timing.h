/// When a packet is to be shown and when it is to be sent, as plain arithmetic.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/ffmpeg.h"

namespace ZEL::Muxer {

struct Stamps {
    int64_t pts = 0;
    int64_t dts = 0;
};

/// Makes a stream's decoding times rise strictly. Sound stamps pass unchanged, and each picture keeps the distance
/// between its two stamps, so reordered pictures stay in their places.
class StampRepair {
public:
    /// `frame` is one frame's time in the unit of the stamps; `reorder_depth` is the codec's delay in frames.
    StampRepair(int64_t frame, int reorder_depth) : _Frame(frame), _ReorderDepth(reorder_depth) {}

    /// The stamps to write `packet` with. Its successor, null at the end, tells a stray stamp from a jump.
    Stamps Repair(const AVPacket& packet, const AVPacket* successor);

private:
    std::optional<int64_t> _DecodingTime(const AVPacket& packet) const;
    bool _IsStray(int64_t time, int64_t next) const;
    int64_t _Place(int64_t time, int64_t shown_after);

    const int64_t _Frame;
    const int _ReorderDepth;
    int64_t _Shift = 0;  ///< What the source's jumps back in time add up to.
    std::optional<int64_t> _Last;
    int64_t _LatestShown = INT64_MIN;
};

/// Ties a stream's time to the clock, so that it is sent in real time.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    /// How long the packet of this stream time has yet to wait. After a jump in the stream or a long hold-up it need
    /// not wait, and the pace is taken from there.
    std::chrono::nanoseconds Lead(Seconds time, Clock::time_point now);

    /// Makes this stream time the present.
    void Anchor(Seconds time, Clock::time_point now) { _Origin = now.time_since_epoch() - time; }

private:
    std::optional<Seconds> _Origin;
};

}  // namespace ZEL::Muxer

/// How fast a stream's bytes come, as plain arithmetic on the packets' own times.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace ZEL::Demuxer {

/// The bit rate of a stream over its last seconds. Containers state a rate that is a guess from the first few packets,
/// or none at all, as MPEG-TS over UDP does; an output that is to match its input needs what really comes.
/// One thread at a time uses it.
class BitRateMeter {
public:
    using Microseconds = std::chrono::microseconds;

    /// The span that the rate is taken over, and that it needs before it gives one. An encoder holds its rate over a
    /// few seconds, not over each one: a second that begins with a key frame, a scene that changes or the fuller first
    /// pictures of a stream can weigh a quarter more than the average.
    static constexpr Microseconds kWindow = std::chrono::seconds(4);

    /// One packet, at its time in the stream. A time that steps back or jumps ahead starts the measurement anew.
    void Add(Microseconds time, size_t bytes);

    /// Bits per second; empty until the packets span `kWindow`.
    std::optional<int64_t> Rate() const;

private:
    struct Arrival {
        Microseconds time;
        size_t bytes;
    };

    std::deque<Arrival> _Arrivals;
    int64_t _Bytes = 0;  ///< Of all arrivals but the first, which only marks where the span begins.
};

}  // namespace ZEL::Demuxer

/// Which pictures an output takes, and when. Nothing here reads a clock or waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/ffmpeg.h"

namespace ZEL {

using Microseconds = std::chrono::microseconds;

Microseconds FrameInterval(AVRational frame_rate);

/// Whether a limit in whole frames per second, with 0 for none, can hold back pictures of this stream.
bool IsLimiting(uint32_t limit, AVRational stream_rate);

/// The lower of the two. A fraction stays exact: an output paced at 29 for 29.97 falls two minutes behind in an hour.
AVRational OutputFrameRate(uint32_t limit, AVRational stream_rate);

/// Thins pictures to a frame rate by their times. It keeps the average, so that a picture that is a little early is
/// not lost and the rate halved.
class FrameRateLimit {
public:
    bool Admit(Microseconds time, uint32_t frames_per_second);

private:
    std::optional<Microseconds> _Due;
};

/// Gives the pictures of a source that runs in real time a steadily rising time. It follows their own stamps, and the
/// clock wherever those cannot be right: on the interrupted screen, whose stamps stand still, and across a jump.
class LiveTimeline {
public:
    /// `arrival` is read from any steady clock. The first picture keeps its stamp.
    Microseconds Place(Microseconds stamp, Microseconds arrival);

private:
    struct Placed {
        Microseconds stamp;
        Microseconds arrival;
        Microseconds time;
    };

    std::optional<Placed> _Last;
};

}  // namespace ZEL

#include "dirododiz/outputs/zel_output_timing.h"

#include <algorithm>
#include <limits>

namespace ZEL {

using namespace std::chrono_literals;

namespace {

/// Stamps this close together say nothing about time: the interrupted screen's are one tick apart.
constexpr Microseconds kStandstill = 1ms;
/// Stamps that differ by more than this from what is expected have jumped.
constexpr Microseconds kJump = 1s;

AVRational WholeRate(uint32_t frames_per_second) {
    return {static_cast<int>(std::min<uint32_t>(frames_per_second, std::numeric_limits<int>::max())), 1};
}

}  // namespace

Microseconds FrameInterval(AVRational frame_rate) {
    const AVRational rate = FrameRateOrDefault(frame_rate);
    return std::max(Microseconds(av_rescale_q(1, av_inv_q(rate), kMicroseconds)), 1us);
}

bool IsLimiting(uint32_t limit, AVRational stream_rate) {
    return limit > 0 && (!IsPositive(stream_rate) || av_cmp_q(WholeRate(limit), stream_rate) < 0);
}

AVRational OutputFrameRate(uint32_t limit, AVRational stream_rate) {
    if (IsLimiting(limit, stream_rate)) return WholeRate(limit);
    return FrameRateOrDefault(stream_rate);
}

bool FrameRateLimit::Admit(Microseconds time, uint32_t frames_per_second) {
    const Microseconds interval = FrameInterval(WholeRate(frames_per_second));
    if (!_Due || time < *_Due - interval - kJump) _Due = time;
    if (time < *_Due - interval / 4) return false;
    // A gap in the input earns no burst after it.
    _Due = std::max(*_Due, time - interval / 2) + interval;
    return true;
}

Microseconds LiveTimeline::Place(Microseconds stamp, Microseconds arrival) {
    Microseconds time = stamp;
    if (_Last) {
        const Microseconds step = stamp - _Last->stamp;
        const Microseconds elapsed = arrival - _Last->arrival;
        const bool plausible = step > kStandstill && step <= elapsed + kJump;
        time = _Last->time + (plausible ? step : std::max(elapsed, 1us));
    }
    _Last = Placed{.stamp = stamp, .arrival = arrival, .time = time};
    return time;
}

}  // namespace ZEL

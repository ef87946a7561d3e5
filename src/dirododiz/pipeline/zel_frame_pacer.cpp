#include "dirododiz/pipeline/zel_frame_pacer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ZEL {
namespace {

using namespace std::chrono_literals;

constexpr int kUsualMajorRate = 50;
constexpr int kUsualSubRate = 25;
constexpr uint32_t kHighestLimit = 49;
/// What the major stream leaves of each picture's time, and the least that any stream is allowed.
constexpr auto kMargin = 5ms;
/// In software a key frame takes several pictures' time as a matter of course, and the next few make up for it.
constexpr auto kLongestOrdinaryPacket = 70ms;

std::chrono::milliseconds PictureInterval(AVRational frame_rate, int usual_rate) {
    const int rate = frame_rate.den > 0 ? frame_rate.num / frame_rate.den : 0;
    return 1000ms / (rate > 0 ? rate : usual_rate);
}

}  // namespace

FramePacer FramePacer::ForMajor(AVRational frame_rate) {
    return {std::max(PictureInterval(frame_rate, kUsualMajorRate) - kMargin, kMargin),
            std::numeric_limits<int64_t>::max()};
}

FramePacer FramePacer::ForSub(AVRational frame_rate) {
    return {std::max(PictureInterval(frame_rate, kUsualSubRate), kMargin), 1};
}

void FramePacer::BeginPacket(Time now, uint32_t max_frame_rate) {
    if (max_frame_rate >= 1 && max_frame_rate <= kHighestLimit) {
        _Skip = !_Limit.Admit(std::chrono::duration_cast<Microseconds>(now.time_since_epoch()), max_frame_rate);
    }
    _CatchingUp = _SkipsDue > 0;
    if (_CatchingUp) {
        _Skip = true;
        --_SkipsDue;
    }
}

bool FramePacer::EndPacket(std::chrono::milliseconds elapsed) {
    // Were skipped packets to count, a machine that is too slow for all of them would show none.
    if (_CatchingUp || elapsed <= std::max(_Budget, kLongestOrdinaryPacket)) return false;
    _SkipsDue = std::min(elapsed / _Budget + 1, _MaxSkips);
    return true;
}

bool FramePacer::TakeSkip() {
    return std::exchange(_Skip, false);
}

}  // namespace ZEL

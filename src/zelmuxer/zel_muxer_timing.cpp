#include "zelmuxer/zel_muxer_timing.h"

#include <algorithm>

namespace ZEL::Muxer {
namespace {

/// In frames. No stream shows a picture later than this after decoding it.
constexpr int kLongestReordering = 32;

constexpr Pacer::Seconds kLongestLead{10};
constexpr Pacer::Seconds kLongestLag{1};

}  // namespace

// The stamps come from outside and may be anything, hence the saturating sums.
Stamps StampRepair::Repair(const AVPacket& packet, const AVPacket* successor) {
    const auto time = _DecodingTime(packet);
    const auto next = successor ? _DecodingTime(*successor) : std::nullopt;
    const bool has_pts = packet.pts != AV_NOPTS_VALUE;
    const int64_t shown_after = time && has_pts ? av_sat_sub64(packet.pts, *time) : 0;
    const bool stray = _Last && time && next && _IsStray(*time, *next);

    int64_t dts = 0;
    if (_Last) {
        dts = time && !stray ? _Place(*time, shown_after) : av_sat_add64(*_Last, _Frame);
    } else if (next && (!time || *next < *time)) {
        dts = av_sat_sub64(*next, _Frame);
    } else if (time) {
        dts = *time;
    } else if (has_pts) {
        dts = av_sat_sub64(packet.pts, _ReorderDepth * _Frame);
    }
    _Last = dts;

    if (!has_pts) return {dts, dts};
    const int64_t longest = kLongestReordering * _Frame;
    const bool only_dts_strayed = stray && (shown_after < 0 || shown_after > longest);
    const int64_t moved_by = time && !only_dts_strayed ? av_sat_sub64(dts, *time) : _Shift;
    const int64_t pts = std::max(dts, av_sat_add64(packet.pts, moved_by));
    if (av_sat_sub64(pts, dts) <= longest) _LatestShown = std::max(_LatestShown, pts);
    return {pts, dts};
}

std::optional<int64_t> StampRepair::_DecodingTime(const AVPacket& packet) const {
    if (packet.dts != AV_NOPTS_VALUE) return packet.dts;
    if (packet.pts != AV_NOPTS_VALUE && _ReorderDepth == 0) return packet.pts;
    return std::nullopt;
}

bool StampRepair::_IsStray(int64_t time, int64_t next) const {
    const bool only_this_is_behind = av_sat_add64(time, _Shift) < *_Last && av_sat_add64(next, _Shift) > *_Last;
    return next < time || only_this_is_behind;
}

int64_t StampRepair::_Place(int64_t time, int64_t shown_after) {
    const int64_t shifted = av_sat_add64(time, _Shift);
    const int64_t following = av_sat_add64(*_Last, _Frame);
    if (shifted > *_Last) return shifted;
    // Up to a frame behind is jitter, which a later gap takes up. More is a new start, whose spacing is worth keeping.
    if (av_sat_sub64(*_Last, shifted) <= _Frame) return following;
    // A break inside a group of reordered pictures leaves one that is shown well after it was decoded.
    const int64_t start =
        std::max(following, av_sat_sub64(av_sat_add64(_LatestShown, _Frame), std::max<int64_t>(shown_after, 0)));
    _Shift = av_sat_sub64(start, time);
    return start;
}

std::chrono::nanoseconds Pacer::Lead(Seconds time, Clock::time_point now) {
    if (_Origin) {
        const Seconds lead = *_Origin + time - now.time_since_epoch();
        if (lead > -kLongestLag && lead < kLongestLead) {
            return std::chrono::round<std::chrono::microseconds>(std::max(lead, Seconds::zero()));
        }
    }
    Anchor(time, now);
    return {};
}

}  // namespace ZEL::Muxer

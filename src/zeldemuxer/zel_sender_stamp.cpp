#include "zeldemuxer/zel_sender_stamp.h"

#include <algorithm>

namespace ZEL::Demuxer {
namespace {

constexpr int kStampBits = 33;
constexpr int64_t kStampMask = (int64_t{1} << kStampBits) - 1;
constexpr int64_t kTicksPerSecond = 90'000;
/// Further apart than this, two stamps belong to two runs of the sender.
constexpr int64_t kSameRun = 10 * kTicksPerSecond;
/// Two links of one ground station hear their aircraft at about one time. Shorter than this, a stall of the one is
/// only a picture that takes longer over it.
constexpr std::chrono::milliseconds kFallenBehind{200};
/// Longer than a fall behind takes to be seen, and short, because every standby link holds what it has received.
constexpr std::chrono::seconds kKeep{2};

/// From `earlier` to `stamp`, forward or back, across the wrap of the clock.
int64_t Distance(const SenderStamp& stamp, const SenderStamp& earlier) {
    int64_t distance = (stamp.dts - earlier.dts) & kStampMask;
    if (distance >= int64_t{1} << (kStampBits - 1)) distance -= int64_t{1} << kStampBits;
    return distance;
}

}  // namespace

std::optional<SenderStamp> SenderStamp::Of(const AVPacket& packet) {
    if (packet.pts == AV_NOPTS_VALUE) return std::nullopt;
    const int64_t dts = packet.dts == AV_NOPTS_VALUE ? packet.pts : packet.dts;
    return SenderStamp{.pts = packet.pts & kStampMask, .dts = dts & kStampMask};
}

bool IsAfter(const SenderStamp& stamp, const SenderStamp& earlier) {
    const int64_t distance = Distance(stamp, earlier);
    return distance > 0 && distance <= kSameRun;
}

bool IsUpTo(const SenderStamp& stamp, const SenderStamp& latest) {
    const int64_t distance = Distance(stamp, latest);
    return distance <= 0 && distance >= -kSameRun;
}

void RecentPictures::Add(ReceivedPicture picture) {
    _Pictures.push_back(std::move(picture));
    const ArrivalTime oldest = _Pictures.back().arrival - kKeep;
    while (_Pictures.front().arrival < oldest) _Pictures.pop_front();
}

std::vector<ReceivedPicture> RecentPictures::After(const SenderStamp& latest) const {
    const auto given = std::find_if(_Pictures.rbegin(), _Pictures.rend(),
                                    [&](const ReceivedPicture& picture) { return IsUpTo(picture.stamp, latest); });
    return {given.base(), _Pictures.end()};
}

bool CarrySameStream(std::span<const ReceivedPicture> link, std::span<const ReceivedPicture> other) {
    return std::any_of(link.rbegin(), link.rend(), [&](const ReceivedPicture& picture) {
        return std::any_of(other.begin(), other.end(), [&](const ReceivedPicture& copy) {
            return copy.stamp == picture.stamp && std::ranges::equal(copy.packet.Bytes(), picture.packet.Bytes());
        });
    });
}

bool FallsBehind(std::span<const ReceivedPicture> link, std::span<const ReceivedPicture> other, ArrivalTime now) {
    if (link.empty() || !CarrySameStream(link, other)) return false;
    const auto missing = std::find_if(other.begin(), other.end(), [&](const ReceivedPicture& picture) {
        return IsAfter(picture.stamp, link.back().stamp);
    });
    return missing != other.end() && now - missing->arrival > kFallenBehind;
}

}  // namespace ZEL::Demuxer

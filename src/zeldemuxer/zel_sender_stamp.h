/// Telling one picture apart on several links. A picture is stamped on arrival, so two links give one picture two
/// stamps; the time stamps that its sender wrote into the MPEG-TS are the same on every link.
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "zelcommon/zel_media.h"
#include "zeldemuxer/zel_arrival_clock.h"

namespace ZEL::Demuxer {

/// The sender's time stamps of a picture, on the 33-bit clock of 90 kHz that MPEG-TS carries. Two demuxers that
/// were opened on either side of the clock's wrap count the same stamp differently, so only its 33 bits are kept.
struct SenderStamp {
    int64_t pts = 0;
    int64_t dts = 0;

    /// None when the packet has no time stamp.
    static std::optional<SenderStamp> Of(const AVPacket& packet);

    bool operator==(const SenderStamp&) const = default;
};

/// Whether `stamp` comes after `earlier` in decoding order. A stamp far before is a sender that began anew, and a
/// stamp far after one that jumped; neither is after.
bool IsAfter(const SenderStamp& stamp, const SenderStamp& earlier);

/// Whether `stamp` is `latest` or one of the pictures shortly before it: a picture given already.
bool IsUpTo(const SenderStamp& stamp, const SenderStamp& latest);

/// A picture as one link received it.
struct ReceivedPicture {
    Packet packet;
    SenderStamp stamp;
    ArrivalTime arrival;
};

/// What a link has received lately, in the order that it came. One thread at a time uses it.
class RecentPictures {
public:
    /// Forgets the pictures that came long before this one.
    void Add(ReceivedPicture picture);
    void Clear() { _Pictures.clear(); }

    std::vector<ReceivedPicture> All() const { return {_Pictures.begin(), _Pictures.end()}; }

    /// Those after the last one that is `latest` or before it; all of them when none is.
    std::vector<ReceivedPicture> After(const SenderStamp& latest) const;

private:
    std::deque<ReceivedPicture> _Pictures;
};

/// Whether two links carry one stream: one picture has come over both, with its stamps and bit for bit. Two aircraft
/// that began together may give their pictures the same stamps, but not the same bytes.
bool CarrySameStream(std::span<const ReceivedPicture> link, std::span<const ReceivedPicture> other);

/// Whether a link has fallen behind another of the same stream: that one received a picture that this one has not,
/// longer ago than a link which merely takes another road would take.
bool FallsBehind(std::span<const ReceivedPicture> link, std::span<const ReceivedPicture> other, ArrivalTime now);

}  // namespace ZEL::Demuxer

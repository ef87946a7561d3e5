#include "zeldecoder/zel_metadata_pairing.h"

#include <algorithm>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_metadata.h"

namespace ZEL::Decoder {
namespace {

constexpr size_t kMaxEntries = 500;
constexpr int kTrimmedEntries = 100;

/// Unsigned, because a missing time stamp is the lowest 64-bit value.
uint64_t Distance(int64_t a, int64_t b) {
    return static_cast<uint64_t>(std::max(a, b)) - static_cast<uint64_t>(std::min(a, b));
}

}  // namespace

void MetadataPairing::Add(int64_t pts, SharedBuffer metadata) {
    _Candidates.push_back({.entry = {pts, std::move(metadata)}});
    if (_Candidates.size() > kMaxEntries) _Candidates.erase(_Candidates.begin(), _Candidates.begin() + kTrimmedEntries);
}

// A match erases nothing: where packets are stamped on arrival, a reordered picture comes out after others with higher
// time stamps, and must still find its entry.
std::optional<MetadataPairing::Entry> MetadataPairing::Match(int64_t pts) {
    Candidate* best = nullptr;
    for (auto& candidate : _Candidates) {
        const uint64_t distance = Distance(candidate.entry.pts, pts);
        if (!best || distance == 0 || distance < Distance(best->entry.pts, pts)) best = &candidate;
    }
    if (!best || std::exchange(best->spent, true)) return std::nullopt;
    return best->entry;
}

SharedBuffer ExtractMetadata(const AVPacket& packet, AVCodecID codec, const char* complaint) {
    if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) {
        Print("%s", complaint);
        codec = AV_CODEC_ID_H264;
    }
    return ParseSeiMetadata({packet.data, static_cast<size_t>(packet.size)}, codec);
}

}  // namespace ZEL::Decoder

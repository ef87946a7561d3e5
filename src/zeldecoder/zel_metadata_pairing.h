#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "zelcommon/zel_media.h"

namespace ZEL::Decoder {

/// Finds, by time stamp, the metadata that went into a decoder with a picture's packet, in whatever order the
/// pictures come out. One thread at a time uses it.
class MetadataPairing {
public:
    struct Entry {
        int64_t pts = 0;
        SharedBuffer metadata;
    };

    /// Notes a packet's metadata. Only the latest few hundred entries are kept.
    void Add(int64_t pts, SharedBuffer metadata);

    /// The entry nearest to a picture's time stamp. None when that entry has been given out before, so that no picture
    /// takes another's metadata.
    std::optional<Entry> Match(int64_t pts);

    /// Begins a new stream, as after a seek.
    void Clear() { _Candidates.clear(); }

private:
    struct Candidate {
        Entry entry;
        bool spent = false;
    };

    std::deque<Candidate> _Candidates;
};

/// The metadata bytes of a packet on its way into a decoder; null when it has none. For a codec that cannot carry
/// any, prints `complaint` on standard output (each decoder has its own line) and reads the packet as H.264 anyway.
SharedBuffer ExtractMetadata(const AVPacket& packet, AVCodecID codec, const char* complaint);

}  // namespace ZEL::Decoder

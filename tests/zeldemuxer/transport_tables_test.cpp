#include <gtest/gtest.h>

#include "support/clip.h"
#include "support/files.h"
#include "zeldemuxer/zel_transport_tables.h"

namespace ZEL::Test {
namespace {

using namespace std::literals;

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// Feeds the stream in pieces of this size, which cut across its packets, and tells whether any gave a change.
bool FollowInPieces(Demuxer::TransportTables& tables, const std::string& stream, size_t size) {
    bool changed = false;
    for (size_t from = 0; from < stream.size(); from += size)
        changed |= tables.Follow(Bytes(stream.substr(from, size)));
    return changed;
}

TEST(TransportTables, TellsAStreamThatChangesItsCodecAndNothingElse) {
    const std::string h264 = ReadFile(MakeClip("h264.ts", {.frames = 10}));
    const std::string hevc = ReadFile(MakeClip("hevc.ts", {.codec = AV_CODEC_ID_HEVC, .frames = 10}));
    // The program map's entry for the video, with the checksum left as it was.
    std::string damaged = h264;
    const size_t entry = damaged.find("\x1b\xe1\x00"sv);
    ASSERT_NE(entry, std::string::npos);
    damaged[entry] = '\x24';

    for (const size_t size : {size_t{7 * 188}, size_t{1000}}) {
        SCOPED_TRACE(size);
        Demuxer::TransportTables tables;
        EXPECT_FALSE(FollowInPieces(tables, h264, size));
        EXPECT_FALSE(FollowInPieces(tables, h264, size)) << "the same tables again";
        EXPECT_FALSE(FollowInPieces(tables, damaged, size));
        EXPECT_TRUE(FollowInPieces(tables, hevc, size));
        EXPECT_FALSE(FollowInPieces(tables, hevc, size));
        EXPECT_TRUE(FollowInPieces(tables, h264, size));
    }
}

}  // namespace
}  // namespace ZEL::Test

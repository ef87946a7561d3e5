#include <algorithm>
#include <random>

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

/// Datagrams of at most `size` bytes, as a sender cuts them from its buffer, and shorter where it flushes the buffer
/// after every `flush` packets, if it does.
std::vector<std::string> Cut(const std::string& stream, size_t size, size_t flush) {
    std::vector<std::string> datagrams;
    const size_t stretch = flush ? flush * 188 : stream.size();
    for (size_t from = 0; from < stream.size(); from += stretch) {
        const size_t end = std::min(stream.size(), from + stretch);
        for (size_t at = from; at < end; at += size) datagrams.push_back(stream.substr(at, std::min(size, end - at)));
    }
    return datagrams;
}

TEST(TransportFraming, TakesEveryDatagramOfAStreamHoweverItIsCutAndNoNoiseBetween) {
    const std::string stream = ReadFile(MakeClip("clip.ts", {.frames = 10}));
    std::mt19937 random(1);
    // Noise that begins as a packet does: what a reader that searches for sync bytes takes for one.
    const auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
        bytes[0] = '\x47';
        return bytes;
    };
    struct Cutting {
        size_t size;
        size_t flush;
    };
    // Whole packets; FFmpeg's own UDP output, whose buffer is cut at 1472 bytes and flushed after each picture; and
    // the same without a flush.
    for (const auto [size, flush] : {Cutting{7 * 188, 0}, Cutting{1472, 11}, Cutting{1472, 0}}) {
        SCOPED_TRACE(testing::Message() << size << " " << flush);
        Demuxer::TransportFraming framing;
        for (const std::string& datagram : Cut(stream, size, flush)) {
            ASSERT_TRUE(framing.Follow(Bytes(datagram)));
            for (const size_t noise_size : {size_t{1316}, size_t{100}, size_t{1000}}) {
                EXPECT_FALSE(framing.Follow(Bytes(noise(noise_size)))) << noise_size;
            }
        }
    }
}

}  // namespace
}  // namespace ZEL::Test

#include <gmock/gmock.h>

#include "support/demuxed_clip.h"
#include "support/files.h"
#include "support/process.h"
#include "zelcommon/zel_annex_b.h"
#include "zelcommon/zel_webrtc.h"

namespace ZEL::Test {
namespace {

TEST(SignallingUrl, IsMadeOfHostApplicationAndStream) {
    const std::pair<const char*, const char*> cases[] = {
        {"webrtc://host:8000/live/cam", "http://host:8000/index/api/webrtc?app=live&stream=cam&type=push"},
        {"webrtcs://host/live/cam?key=1#top", "https://host/index/api/webrtc?app=live&stream=cam&type=push"},
        {"https://host/whip", "https://host/whip"},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(MakeSignallingUrl(url, "push"), expected);
    for (const char* url : {"webrtc://host", "webrtc://host/cam", "webrtc://host/a/b/c", "webrtc://host/a/b/"}) {
        EXPECT_THROW(MakeSignallingUrl(url, "play"), std::invalid_argument) << url;
    }
}

TEST(AnnexB, EveryKindOfSourceDecodesWithoutItsExtradata) {
    const auto expected = Column(ReadClip(MakeClip("clip.ts")), &ClipPicture::checksum);
    Shell("ffmpeg -v error -i clip.ts -c copy clip.mp4");
    const DemuxedClip whole("clip.ts"), prefixed("clip.mp4");
    DemuxedClip bare("clip.ts");
    for (Packet& packet : bare.packets) {
        // As RTSP may give them: the parameter sets are in the extradata only.
        const auto bytes = packet.Bytes();
        const uint8_t idr[] = {0, 0, 1, 0x65};
        if (!packet.IsKey()) continue;
        packet = Packet::FromBytes({std::search(bytes.begin(), bytes.end(), idr, idr + sizeof idr), bytes.end()});
        packet->flags = AV_PKT_FLAG_KEY;
    }

    for (const DemuxedClip* clip : {&whole, &prefixed, &std::as_const(bare)}) {
        AnnexBConverter converter(*CopyCodecParameters(*clip->codec));
        std::string bytes;
        for (const Packet& packet : clip->packets) {
            const Packet converted = converter.Convert(packet);
            bytes.append(converted.Bytes().begin(), converted.Bytes().end());
        }
        WriteFile("converted.h264", bytes);
        EXPECT_EQ(Column(ReadClip("converted.h264"), &ClipPicture::checksum), expected);
    }
}

TEST(AnnexB, StartCodesAreTakenForLengthsOnlyWhenTheExtradataHasLengths) {
    // Read as a length, the first four bytes would announce exactly the 0x165 that follow.
    std::vector<uint8_t> bytes{0, 0, 1, 0x65};
    bytes.resize(4 + 0x165, 0x41);
    std::vector<uint8_t> converted{0, 0, 0, 1};
    converted.insert(converted.end(), bytes.begin() + 4, bytes.end());
    const std::vector<uint8_t> start_codes{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    std::vector<uint8_t> with_parameter_sets = start_codes;
    with_parameter_sets.insert(with_parameter_sets.end(), bytes.begin(), bytes.end());
    const struct {
        const char* extradata_kind;
        std::vector<uint8_t> extradata;
        bool key;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"none", {}, false, bytes},
        {"start codes", start_codes, false, bytes},
        // Taken for lengths, start-code extradata would pass the packet on but leave its parameter sets out.
        {"start codes, before a key frame", start_codes, true, with_parameter_sets},
        {"length prefixes",
         {1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1, 0, 4, 0x67, 0x42, 0xC0, 0x1E, 1, 0, 4, 0x68, 0xCE, 0x3C, 0x80},
         false,
         converted},
    };
    for (const auto& test : cases) {
        const CodecParameters stream(Allocated(avcodec_parameters_alloc()));
        const size_t size = test.extradata.size();
        stream->extradata = static_cast<uint8_t*>(Allocated(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE)));
        stream->extradata_size = static_cast<int>(size);
        std::copy(test.extradata.begin(), test.extradata.end(), stream->extradata);
        Packet packet = Packet::FromBytes(bytes);
        if (test.key) packet->flags = AV_PKT_FLAG_KEY;
        EXPECT_THAT(AnnexBConverter(*stream).Convert(packet).Bytes(), testing::ElementsAreArray(test.expected))
            << test.extradata_kind;
    }
}

TEST(AnnexB, ParameterSetsAreTheSameWhateverZeroBytesFollowTheirUnits) {
    // As two links of one multicast stream took them from packets that ended in different places.
    const std::vector<uint8_t> sets{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    std::vector<uint8_t> zero_after = sets;
    zero_after.push_back(0);
    const std::vector<uint8_t> short_codes{0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    const std::vector<uint8_t> other_pps{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x81};
    const std::vector<uint8_t> sps_only{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E};
    const std::vector<uint8_t> lengths{1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1, 0, 4, 0x67, 0x42, 0xC0, 0x1E, 0};
    const std::vector<uint8_t> lengths_without_zero(lengths.begin(), lengths.end() - 1);

    EXPECT_TRUE(HoldSameParameterSets(sets, zero_after));
    EXPECT_TRUE(HoldSameParameterSets(zero_after, short_codes));
    EXPECT_FALSE(HoldSameParameterSets(sets, other_pps));
    EXPECT_FALSE(HoldSameParameterSets(sets, sps_only));
    EXPECT_FALSE(HoldSameParameterSets(sets, {}));
    // A length-prefixed record ends with its last unit; a byte more or less is another record.
    EXPECT_FALSE(HoldSameParameterSets(lengths, lengths_without_zero));
}

TEST(AnnexB, UnitsAreWhatLiesBetweenStartCodesWithoutTheZeroBytesAfterThem) {
    using Units = std::vector<std::vector<uint8_t>>;
    const auto units = [](const std::vector<uint8_t>& bytes) {
        Units found;
        for (const auto unit : AnnexBUnits(bytes)) found.emplace_back(unit.begin(), unit.end());
        return found;
    };
    EXPECT_EQ(units({0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0}), (Units{{0x67, 0x42}, {0x68, 0xCE}}));
    // A unit without a start code in front, as a lone parameter set may come, is a unit too.
    EXPECT_EQ(units({0x67, 0x42, 0, 0, 1, 0x65, 0x88}), (Units{{0x67, 0x42}, {0x65, 0x88}}));
    // Start codes with nothing between them, or only zero bytes, make no unit.
    EXPECT_EQ(units({0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0x65, 0, 1}), (Units{{0x65, 0, 1}}));
    EXPECT_EQ(units({0, 0, 0}), Units{});
}

}  // namespace
}  // namespace ZEL::Test

/*
 * Records generated clips with Recorder and reads the resulting parts back, comparing picture
 * numbers, checksums and times with what was pushed. Source makes the clip and supplies both its
 * packets and the matching recorder parameters; NewSegment moves the recording on to another part.
 * Each recorder lives in an inner block, so it is destroyed before its files are read. The last
 * test feeds RecordingClock directly with awkward stamps.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>

#include "dirododiz/zel_recorder.h"
#include "dirododiz/zel_recorder_single.h"
#include "support/demuxed_clip.h"
#include "support/files.h"
#include "support/recorded.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

struct Source : DemuxedClip {
    explicit Source(const std::string& path, const ClipOptions& options = {}) : DemuxedClip(MakeClip(path, options)) {}

    // With these names and the default root, part N is written to video/n/vid_hd_n.partN.ts, the
    // path that NumbersInPart reads.
    Recorder::InitParameter Parameter(const std::string& root = ".") const {
        return {.root = root, .name = "n", .tag = "hd", .stream = {CopyCodecParameters(*codec), time_base}};
    }
    // Pushes the packets from first up to but not including end; at() throws if the clip is
    // shorter.
    void Push(Recorder& recorder, size_t first, size_t end) const {
        for (size_t i = first; i < end; ++i) recorder.PushPacket(packets.at(i));
    }
};

std::vector<int> NumbersInPart(int part) {
    return Column(ReadClip("video/n/vid_hd_n.part" + std::to_string(part) + ".ts"), &ClipPicture::number);
}

TEST(Recorder, KeepsPicturesAndTimingOfEveryKindOfInput) {
    // FLV and MP4 store each unit behind its length and keep parameter sets in a header, whereas a
    // transport stream needs start codes and the sets in the stream itself. The B-frames make the
    // decoding order differ from the display order.
    const std::pair<const char*, AVCodecID> cases[] = {
        {"a.flv", AV_CODEC_ID_H264}, {"a.mp4", AV_CODEC_ID_HEVC}, {"a.ts", AV_CODEC_ID_H264}};
    for (const auto& [path, codec] : cases) {
        SCOPED_TRACE(path);
        const Source source(path, {.codec = codec, .b_frames = 2});
        const int64_t shared_stamp = source.packets[9]->pts;
        {
            Recorder recorder(source.Parameter());
            source.Push(recorder, 0, 50);
        }
        const auto recorded = ReadClip("video/n/vid_hd_n.part0.ts");
        ASSERT_EQ(Column(recorded, &ClipPicture::checksum), Column(ReadClip(path), &ClipPicture::checksum));
        // Fifty pictures at 25 a second have 49 steps between first and last, 1.96 s.
        EXPECT_NEAR(recorded.back().seconds - recorded.front().seconds, 49 / 25.0, 0.001);
        EXPECT_EQ(+recorded.back().metadata->position.flight_time, 49);
        // The caller's packet must keep its own stamp, whatever the recorder writes to the file.
        EXPECT_EQ(source.packets[9]->pts, shared_stamp);
    }
}

/// The packet from its first picture data on, as a camera sends it whose parameter sets come in its description alone.
Packet WithoutParameterSets(const Packet& packet, AVCodecID codec) {
    const std::span<const uint8_t> bytes = packet.Bytes();
    const auto is_picture = [codec](uint8_t header) {
        // In HEVC the unit type sits in bits 1 to 6 of the first header byte, and types below 32
        // carry picture data. 0x26 gives 19, a key picture; 0x40 gives 32, a parameter set.
        return codec == AV_CODEC_ID_MPEG4 ? header == 0xB6 : ((header >> 1) & 0x3F) < 32;
    };
    size_t at = 0;
    // Looks for the start code 00 00 01 followed by a picture header. The bound at + 3 keeps the
    // header byte inside the packet. This needs input with start codes, which is why the callers
    // use .ts clips.
    while (at + 3 < bytes.size() &&
           !(bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 && is_picture(bytes[at + 3]))) {
        ++at;
    }
    Packet stripped = Packet::FromBytes(bytes.subspan(at));
    // FromBytes gets nothing but the bytes, so stamps and flags such as the key picture mark have
    // to be copied over.
    av_packet_copy_props(stripped.Get(), packet.Get());
    return stripped;
}

TEST(Recorder, BeginsEachPartWithTheParameterSetsOfTheStream) {
    for (const auto& [path, codec] : {std::pair{"a.ts", AV_CODEC_ID_HEVC}, std::pair{"b.ts", AV_CODEC_ID_MPEG4}}) {
        SCOPED_TRACE(path);
        const Source source(path, {.codec = codec, .frames = 40});
        {
            Recorder recorder(source.Parameter());
            for (size_t index = 10; index < 40; ++index) {
                if (index == 30) recorder.NewSegment(1);
                recorder.PushPacket(WithoutParameterSets(source.packets[index], codec));
            }
        }
        const auto sent = Column(ReadClip(path), &ClipPicture::checksum);
        EXPECT_THAT(Column(ReadClip("video/n/vid_hd_n.part0.ts"), &ClipPicture::checksum),
                    ElementsAreArray(sent.begin() + 10, sent.begin() + 30));
        EXPECT_THAT(Column(ReadClip("video/n/vid_hd_n.part1.ts"), &ClipPicture::checksum),
                    ElementsAreArray(sent.begin() + 30, sent.end()));
        // Both codecs record under the same names, so the second round must not find the parts of
        // the first.
        std::filesystem::remove_all("video");
    }
}

TEST(Recorder, SplitsExactlyAtNewSegmentAndStaysInTheOldPartWhenTheNewOneFails) {
    const LogCapture log;
    const Source source("a.ts");
    // A folder in the place of part 2 makes opening it fail, so the ten packets pushed after
    // NewSegment(2) land in part 1, behind pictures 20 to 29.
    std::filesystem::create_directories("video/n/vid_hd_n.part2.ts");
    {
        Recorder recorder(source.Parameter());
        source.Push(recorder, 0, 20);
        recorder.NewSegment(1);
        source.Push(recorder, 20, 30);
        recorder.NewSegment(2);
        source.Push(recorder, 0, 10);  // the source's clock starts again
    }
    EXPECT_EQ(NumbersInPart(0), Numbers(0, 20));
    EXPECT_THAT(NumbersInPart(1), ElementsAre(20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(log.Count("Recorder: avio open failed, error description: Is a directory"), 1);
}

TEST(Recorder, LogsAFullDiskAndGoesOnWhenThereIsRoomAgain) {
    const LogCapture log;
    const Source source("a.ts");
    {
        Recorder recorder(source.Parameter());
        // The hard limit stays infinite, so the soft one can be raised again later without
        // privileges.
        rlimit limit{0, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        source.Push(recorder, 0, 10);
        // The limit is lifted only once the failure is in the log, or the first ten packets might
        // still find room. It holds for the whole process, so the result is checked after lifting
        // it.
        const bool logged = log.WaitFor("Recorder: Write packet failed", 10);
        limit.rlim_cur = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_TRUE(logged);
        source.Push(recorder, 10, 50);
    }
    EXPECT_EQ(NumbersInPart(0), Numbers(10, 50));
}

TEST(Recorder, ClaimsAFolderOfItsOwnMakesTheMissingOnesAndReportsOneThatCannotBeMade) {
    const std::string first = ClaimRecordingName(".");
    EXPECT_LT(first, ClaimRecordingName("."));

    const Source source("a.ts");
    {
        Recorder recorder(source.Parameter("not/made/yet"));
        source.Push(recorder, 0, 10);
    }
    EXPECT_EQ(ReadClip("not/made/yet/video/n/vid_hd_n.part0.ts").size(), 10u);

    const LogCapture log;
    Reports reports;
    WriteFile("blocked", "a file in the folder's place");
    {
        Recorder::InitParameter parameter = source.Parameter("blocked");
        parameter.on_failure = reports.Sink();
        Recorder recorder(parameter);
        source.Push(recorder, 0, 10);
    }
    const Report failure{0, "create snapshot path filed, error: Not a directory [blocked/video/n]"};
    // Ten packets were pushed, yet the failure is logged once and reported once, with the same
    // text.
    EXPECT_THAT(log.All(), ElementsAre(Report{100, failure.text}));
    EXPECT_THAT(reports.All(), ElementsAre(failure));
}

TEST(RecordingClock, MakesStampsRiseWithoutStretchingTheRecording) {
    constexpr int64_t kNone = AV_NOPTS_VALUE;
    // A repeated or slightly earlier stamp becomes the previous one plus 1, and the stamps after
    // it keep their values. After a large jump back the recording goes on 3000 after its last
    // stamp, with a lasting shift: in the fourth case 6000 becomes 903000, so 9000 becomes 906000.
    // A missing stamp is filled in, as 6000 between 3000 and 9000.
    const std::pair<std::vector<int64_t>, std::vector<int64_t>> cases[] = {
        {{0, 0, 6000, 6000, 12000}, {0, 1, 6000, 6001, 12000}},
        {{0, 9000, 3000, 12000}, {0, 9000, 9001, 12000}},
        {{900000, 903000, 0, 3000}, {900000, 903000, 906000, 909000}},
        {{0, 3000, 900000, 6000, 9000}, {0, 3000, 900000, 903000, 906000}},
        {{kNone, 3000, kNone, 9000}, {0, 3000, 6000, 9000}},
    };
    for (const auto& [given, expected] : cases) {
        RecordingClock clock;
        std::vector<int64_t> stamped;
        for (const int64_t stamp : given) {
            const Packet packet = Packet::Allocate();
            packet->pts = packet->dts = stamp;
            clock.Stamp(*packet.Get());
            EXPECT_EQ(packet->pts, packet->dts);
            stamped.push_back(packet->dts);
        }
        EXPECT_THAT(stamped, ElementsAreArray(expected));
    }
}

}  // namespace
}  // namespace ZEL::Test

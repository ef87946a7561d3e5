#include <filesystem>
#include <future>

#include <gmock/gmock.h>

#include "source.h"
#include "support/files.h"
#include "support/process.h"
#include "zelcommon/zel_thread.h"
#include "zelmuxer/zel_muxer_reconnecting.h"

namespace ZEL::Test {
namespace {

using Muxer::VMuxer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

TEST(FileMuxer, CopyDecodesIdenticallyAndOnTime) {
    const struct {
        const char* input;
        ClipOptions options;
        const char* output;
    } cases[] = {
        {"plain.ts", {}, "out.mp4"},
        {"plain.ts", {.frame_rate = {30000, 1001}}, "out.flv"},
        {"reordered.mp4", {.b_frames = 2}, "out.ts"},
        {"reordered.mkv", {.b_frames = 2}, "out.mp4"},
        {"sound_first.mp4", {.sound_seconds = 2, .sound_first = true}, "out.mkv"},
        {"hevc.mp4", {.codec = AV_CODEC_ID_HEVC, .b_frames = 2}, "out.ts"},
        {"hevc.ts", {.codec = AV_CODEC_ID_HEVC}, "out.mp4"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.input) + " to " + test.output);
        Source source(MakeClip(test.input, test.options));
        const Packet before = source.packets[7].Clone();
        const auto muxer = VMuxer::CreateInstance(source.parameter, test.output);
        source.PushAll(*muxer);
        muxer->Stop();

        const auto copy = ReadClip(test.output);
        ASSERT_EQ(Checksums(copy), Checksums(ReadClip(test.input)));
        for (const auto& picture : copy) {
            EXPECT_NEAR(picture.seconds - copy[0].seconds, picture.number / av_q2d(test.options.frame_rate), 0.002);
            EXPECT_TRUE(picture.metadata);
        }
        EXPECT_THAT(source.errors.All(), IsEmpty());
        const Packet& after = source.packets[7];
        EXPECT_EQ(std::tie(after->pts, after->dts, after->data), std::tie(before->pts, before->dts, before->data));
    }
}

TEST(FileMuxer, KeepsTheKeyFrameBeforeATrimmedFilesStart) {
    Shell("ffmpeg -v error -ss 0.2 -i " + MakeClip("whole.mp4") + " -c copy trimmed.mp4");
    Source source("trimmed.mp4");
    ASSERT_LT(source.packets[0]->pts, 0);
    source.packets.insert(source.packets.begin(), source.packets[1]);  // Nothing before it is of use.
    source.PushAll(*VMuxer::CreateInstance(source.parameter, "out.ts"));
    EXPECT_EQ(DemuxedClip("out.ts").packets.size(), 50u);
    EXPECT_EQ(Checksums(ReadClip("out.ts")), Checksums(ReadClip("whole.mp4")));
}

TEST(FileMuxer, ReportsPositionAndFrameRate) {
    Source source(MakeClip("in.mp4", {.frames = 100, .b_frames = 2}));
    Recorded<int64_t> positions;
    std::atomic<int> counted = 0;
    source.parameter.start_time = 1'500'000;
    source.parameter.position_callback = [&](int64_t seconds) { positions.Add(seconds); };
    source.parameter.frame_rate_callback = [&](int packets) { counted += packets; };
    const auto muxer = VMuxer::CreateInstance(source.parameter, "out.ts");
    source.PushAll(*muxer);
    muxer->Stop();

    EXPECT_THAT(positions.All(), ElementsAre(1, 2));
    EXPECT_EQ(muxer->GetPosition(), 2);
    EXPECT_TRUE(WaitUntil([&] { return counted == 100; }));
}

TEST(Muxer, FlushWritesWhatIsHeldBackAndTheStreamGoesOn) {
    Source source(MakeClip("in.mp4", {.frames = 3, .frame_rate = {1, 1}}));
    for (const char* url : {"out.ts", "udp://127.0.0.1:7000"}) {
        Muxer::ReconnectingMuxer muxer(source.parameter, url);
        for (int second = 0; second < 3; ++second) {
            muxer.PushPacket(source.packets[second]);
            muxer.Flush();
            EXPECT_EQ(muxer.GetPosition(), second) << url;
        }
        muxer.Close();
        muxer.Flush();
    }
}

TEST(FileMuxer, SaysWhyItCannotOpen) {
    Source source(MakeClip("in.ts", {.codec = AV_CODEC_ID_HEVC, .frames = 5}));
    WriteFile("kept.flv", "precious");
    const struct {
        const char* url;
        int code;
        const char* text;
    } cases[] = {
        {"kept.flv", 4, "VMuxer: hevc can not be written as flv"},
        {"rtmp://127.0.0.1/live/a", 4, "VMuxer: hevc can not be written as flv"},
        {"out.unknown", 12, "out format name: , out filename: out.unknown"},
        {"missing/out.ts", 12, "VMuxer: avio open failed, error description: No such file or directory"},
        {"rtsp://127.0.0.1:9/a", 12, "VMuxer: Write Header Failed, error description: Connection refused"},
    };
    for (const auto& test : cases) {
        const Report error = OpeningError(source.parameter, test.url);
        EXPECT_EQ(error.code, test.code) << test.url;
        EXPECT_THAT(error.text, HasSubstr(test.text));
    }
    EXPECT_EQ(ReadFile("kept.flv"), "precious");

    const auto motion_jpeg = CopyCodecParameters(*source.codec);
    motion_jpeg->codec_id = AV_CODEC_ID_MJPEG;
    EXPECT_EQ(OpeningError({.stream = motion_jpeg}, "out.ts"),
              (Report{4, "VMuxer: mjpeg can not be written as mpegts"}));
}

TEST(FileMuxer, ReportsAFullDiskOnceAndDoesNotOpenTheFileAgain) {
    // The short clip fits into FFmpeg's buffer, so its failure shows only at the end.
    for (const auto& [frames, text] : {std::pair{3, "Write trailer failed"}, std::pair{1500, "Write packet failed"}}) {
        Source source(MakeClip("in.ts", {.frames = frames}));
        std::filesystem::create_symlink("/dev/full", "full.ts");
        Muxer::ReconnectingMuxer muxer(source.parameter, "full.ts");
        std::filesystem::remove("full.ts");
        source.PushAll(muxer);
        EXPECT_FALSE(WaitUntil([] { return std::filesystem::exists("full.ts"); }, std::chrono::milliseconds(300)));
        muxer.Stop();
        EXPECT_THAT(source.errors.All(),
                    ElementsAre(Report{12, Format("VMuxer: %s, error description: No space left on device", text)}));
    }
}

TEST(ByteSinkMuxer, HoldsBackAFileSourceAndLosesNothing) {
    Source source(MakeClip("in.mp4", {.frames = 200}));
    Event go;
    std::string bytes;
    const auto muxer =
        VMuxer::CreateInstance(VMuxer::InitParameterCustomIO{source.parameter, [&](SharedBuffer& block) {
                                                                 go.Wait();
                                                                 EXPECT_EQ(block->size() % 188, 0u);
                                                                 bytes.append(block->begin(), block->end());
                                                             }});
    auto pushing = std::async(std::launch::async, [&] { source.PushAll(*muxer); });
    EXPECT_TRUE(WaitUntil([&] { return !muxer->CanPush(); }));
    EXPECT_EQ(pushing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    go.Set();
    pushing.get();
    muxer->Stop();

    WriteFile("out.ts", bytes);
    EXPECT_EQ(Checksums(ReadClip("out.ts")), Checksums(ReadClip("in.mp4")));
}

TEST(ByteSinkMuxer, GoesOnWithoutASinkOrWithOneThatThrows) {
    Source source(MakeClip("in.mp4"));
    const LogCapture quiet;
    for (const VMuxer::ByteSink& sink : {VMuxer::ByteSink(), VMuxer::ByteSink([](SharedBuffer&) { throw 1; })}) {
        const auto muxer = VMuxer::CreateInstance(VMuxer::InitParameterCustomIO{source.parameter, sink});
        source.PushAll(*muxer);
        muxer->Stop();
        EXPECT_EQ(muxer->GetPosition(), 1);
    }
    EXPECT_THAT(source.errors.All(), IsEmpty());
}

}  // namespace
}  // namespace ZEL::Test

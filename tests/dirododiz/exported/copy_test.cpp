#include <filesystem>
#include <random>

#include <malloc.h>

#include "support/peers.h"
#include "support/receivers.h"
#include "transcoder_job.h"

namespace ZEL::Test {
namespace {

void ExpectSamePictures(const std::vector<ClipPicture>& copy, const std::string& original_path) {
    const auto original = ReadClip(original_path);
    ASSERT_EQ(Column(copy, &ClipPicture::checksum), Column(original, &ClipPicture::checksum));
    EXPECT_EQ(CountOwnMetadata(copy), original.size());
    for (size_t i = 1; i < copy.size(); ++i) {
        EXPECT_NEAR(copy[i].seconds - copy[0].seconds, original[i].seconds - original[0].seconds, 0.002) << i;
    }
}

TEST(Copy, EveryKindOfInputDecodesIdentically) {
    const struct {
        const char* input;
        const char* output;
        ClipOptions clip;
    } cases[] = {
        {"long.ts", "long.mp4", {.frames = 300, .frame_rate = {30000, 1001}}},
        {"reordered.mp4", "reordered.ts", {.b_frames = 2}},
        {"reordered.mkv", "reordered.flv", {.b_frames = 2}},
        {"sound_first.mp4", "sound_first.mkv", {.sound_seconds = 2, .sound_first = true}},
        {"hevc.ts", "hevc.mp4", {.codec = AV_CODEC_ID_HEVC, .b_frames = 2}},
        {"hevc_in.mp4", "hevc_out.ts", {.codec = AV_CODEC_ID_HEVC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        CopyJob job(MakeClip(c.input, c.clip), c.output);
        std::vector<ClipPicture> pictures;
        job.on_finished = [&] { pictures = ReadClip(c.output); };
        ASSERT_TRUE(job.Run());
        ExpectSamePictures(pictures, c.input);
        EXPECT_EQ(job.status.All(), (std::vector<Report>{{1, ""}}));
        EXPECT_EQ(job.errors.Size(), 0u);
    }
}

TEST(Copy, BothStreamsAreCompleteAtTheEndAndTheMajorIsMeasured) {
    CopyJob job(MakeClip("major.mp4", {.frames = 100}), "major_copy.mp4");
    const std::string sub = MakeClip("sub.ts", {.width = 160, .height = 120, .frames = 400});
    job.record.sub_url = sub.c_str();
    job.record.sub_output_url = "sub_copy.mp4";
    job.on_finished = [&] {
        ExpectSamePictures(ReadClip("major_copy.mp4"), "major.mp4");
        ExpectSamePictures(ReadClip("sub_copy.mp4"), sub);
    };
    ASSERT_TRUE(job.Start());
    job->Pause(true);
    job->TriggerViewAngleControl(ZELViewAngleControlType::Stop);
    ASSERT_TRUE(job.WaitForEnd());

    EXPECT_EQ(job->GetDuration(), 4);
    EXPECT_EQ(job->GetPosition(), 3);
    EXPECT_EQ(job.positions.All(), (std::vector<int64_t>{1, 2, 3}));
    job.Destroy();
    EXPECT_EQ(job.finished, 1);
}

TEST(Copy, AFailureOfOneStreamIsReportedAndSparesTheOther) {
    const std::string h264 = MakeClip("h264.ts");
    const std::string hevc = MakeClip("hevc.ts", {.codec = AV_CODEC_ID_HEVC});
    std::filesystem::create_symlink("/dev/full", "full.ts");
    const struct {
        std::string input;
        const char* output;
        int code;
        Reports CopyJob::*channel;
    } cases[] = {
        {"", "out.ts", ZELErrorCodeC_InvalidParamError, &CopyJob::status},
        {hevc, "out.flv", ZELErrorCodeC_Unsupported, &CopyJob::status},
        {h264, "no/folder.ts", ZELErrorCodeC_AVFormatError, &CopyJob::status},
        {h264, "full.ts", ZELErrorCodeC_AVFormatError, &CopyJob::errors},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        std::filesystem::remove("sub.ts");
        CopyJob job(c.input, c.output);
        job.record.sub_url = h264.c_str();
        job.record.sub_output_url = "sub.ts";
        ASSERT_TRUE(job.Run());
        EXPECT_EQ((job.*c.channel).CountIf([&](const Report& report) { return report.code == c.code; }), 1u);
        ExpectSamePictures(ReadClip("sub.ts"), h264);
    }
}

class CopyToNetwork : public testing::TestWithParam<Receiver::Protocol> {};

TEST_P(CopyToNetwork, AFileArrivesWholeAndInRealTime) {
    Receiver receiver(GetParam());
    CopyJob job(MakeClip("in.mp4", {.frames = 70, .frame_rate = {50, 1}}), receiver.Url());
    EXPECT_GT(TimeOf([&] { ASSERT_TRUE(job.Run()); }), std::chrono::milliseconds(1300));
    EXPECT_EQ(Column(receiver.Finish(), &ClipPicture::checksum), Column(ReadClip("in.mp4"), &ClipPicture::checksum));
}

INSTANTIATE_TEST_SUITE_P(, CopyToNetwork,
                         testing::Values(Receiver::Protocol::Udp, Receiver::Protocol::Rtsp, Receiver::Protocol::Rtmp),
                         [](const auto& test) { return ToString(test.param); });

TEST(Copy, ALiveStreamIsServedAgainWhenItsReceiverReturns) {
    const UdpSender sender(MakeClip("in.ts", {.frame_rate = {50, 1}}));
    Receiver receiver(Receiver::Protocol::Rtmp);
    CopyJob job(sender.Url(), receiver.Url());
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(receiver.WaitForPictures(10));

    receiver.Stop();
    ASSERT_TRUE(job.errors.WaitForSize(1));
    receiver.Start();
    EXPECT_TRUE(receiver.WaitForPictures(10));
    EXPECT_GT(job->GetPosition(), 0);
    EXPECT_LT(job->GetPosition(), 200);
    EXPECT_EQ(job.finished, 0);
    job.Destroy();
    EXPECT_EQ(job.finished, 1);
}

TEST(Copy, AFrozenReceiverDoesNotMakeMemoryGrow) {
    const Painter noise = [random = std::minstd_rand()](AVFrame& picture, int number) mutable {
        PaintNumbered(picture, number);
        std::generate_n(picture.data[0], picture.linesize[0] * picture.height / 2, std::ref(random));
    };
    Receiver receiver(Receiver::Protocol::Rtmp);
    const UdpSender sender(MakeClip("in.ts", {.frame_rate = {400, 1}, .bit_rate = 40'000'000, .paint = noise}));
    CopyJob job(sender.Url(), receiver.Url());
    ASSERT_TRUE(job.Start());
    // Counting pictures would chase the end of a file that grows faster than it is decoded.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(receiver.File()); }));
    receiver.Freeze();

    constexpr int kLoops = 30;
    const auto heap = [] { return static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd); };
    const double before = heap();
    const int goal = sender.Sent() + kLoops * ClipOptions().frames;
    ASSERT_TRUE(WaitUntil([&] { return sender.Sent() >= goal; }));
    EXPECT_LT(heap() - before, 0.5 * kLoops * static_cast<double>(std::filesystem::file_size("in.ts")));
}

}  // namespace
}  // namespace ZEL::Test

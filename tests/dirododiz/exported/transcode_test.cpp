#include <cstdlib>
#include <filesystem>

#include "support/files.h"
#include "support/peers.h"
#include "support/receivers.h"
#include "support/sample_flight.h"
#include "support/x_server.h"
#include "transcoder_job.h"

namespace ZEL::Test {
namespace {

using ByteSinkJob = Job<Transcoder::InitParameterTranscodeCustomIO>;

constexpr int64_t kBitRate = 2'000'000;

/// For each picture of a file, how many of its pixels are much brighter than a dark clip.
std::vector<int> Ink(const std::string& path) {
    std::vector<int> ink;
    ReadClip(path, [&](const AVFrame& picture) {
        int count = 0;
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* row = picture.data[0] + y * picture.linesize[0];
            count += static_cast<int>(std::count_if(row, row + picture.width, [](uint8_t luma) { return luma > 128; }));
        }
        ink.push_back(count);
    });
    return ink;
}

TEST(Transcode, EveryPictureArrivesWithItsOwnMetadataWithoutADisplay) {
    unsetenv("DISPLAY");
    TranscodeJob job(MakeClip("in.ts", {.frames = 100, .frame_rate = {30000, 1001}, .b_frames = 2}), "out.mp4");
    job.record.bitrate = kBitRate;
    std::vector<ClipPicture> pictures;
    job.on_finished = [&] { pictures = ReadClip("out.mp4"); };
    ASSERT_TRUE(job.Run());

    ASSERT_EQ(Column(pictures, &ClipPicture::number), Numbers(0, 100));
    EXPECT_EQ(CountOwnMetadata(pictures), 100u);
    EXPECT_EQ(pictures[0].width, 1920);
    EXPECT_EQ(pictures[0].height, 1080);
    EXPECT_NEAR(pictures[99].seconds - pictures[0].seconds, 99 * 1001.0 / 30000, 0.002);
    EXPECT_EQ(job.positions.All(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(job->GetPosition(), 3);
    EXPECT_EQ(job->GetDuration(), 3);
    EXPECT_EQ(job.status.Count("start render video"), 1u);

    job.Destroy();
    EXPECT_EQ(job.finished, 1);
    EXPECT_EQ(job.errors.All(), std::vector<Report>{});
}

/// Transcodes "in.ts" with the full display into "out.ts". A pipe holds the input back until `change` has been made.
void TranscodeAfter(const std::function<void(Transcoder&)>& change) {
    Shell("rm -f pipe.ts && mkfifo pipe.ts");
    TranscodeJob job("pipe.ts", "out.ts");
    job.record.bitrate = 4 * kBitRate;
    job.record.osd_operator = ZELOSDOperator::Full;
    ASSERT_TRUE(job.Start());
    change(*job);
    Shell("cat in.ts > pipe.ts");
    ASSERT_TRUE(job.WaitForEnd());
}

TEST(Transcode, TheDisplayIsDrawnInAndFollowsTheSwitches) {
    const auto flight = [](int) { return SampleFlightMetadata(0); };
    MakeClip("in.ts", {.frames = 20, .paint = PaintSolid(40), .metadata = flight});
    TranscodeAfter([](Transcoder&) {});
    const std::vector<int> full = Ink("out.ts");
    ASSERT_EQ(full.size(), 20u);
    EXPECT_GT(*std::min_element(full.begin() + 1, full.end()), 10'000);

    TranscodeAfter([](Transcoder& transcoder) { transcoder.OsdSwitch(ZELOSDOperator::Hidden); });
    EXPECT_LT(Ink("out.ts").at(19), full[19] / 2);

    TranscodeAfter([](Transcoder& transcoder) { transcoder.LanguageSwitch(ZELLanguage::Russian); });
    EXPECT_GT(std::abs(Ink("out.ts").at(19) - full[19]), 500);
}

TEST(Transcode, ThePictureIsTurnedUnlessThatIsSwitchedOff) {
    const auto on_its_side = [](int) { return Metadata{.external = {.rotation_degrees = 90}}; };
    MakeClip("in.ts", {.frames = 5, .paint = PaintSolid(235), .metadata = on_its_side});
    using enum ZELScrewSlantCorrectionType;
    for (const auto type : {On, Off}) {
        TranscodeAfter([&](Transcoder& transcoder) { transcoder.ScrewSlantCorrectionSwitch(type); });
        const int ink = Ink("out.ts").at(4);
        EXPECT_EQ(ink > 1920 * 1080 / 2, type == Off) << ink;
    }
}

TEST(Transcode, AByteSinkReceivesTheWholeStream) {
    std::string bytes;
    ByteSinkJob job(MakeClip("in.mp4", {.codec = AV_CODEC_ID_HEVC, .frames = 30, .bit_rate = kBitRate}));
    job.record.output_format = "flv";
    job.record.sink_callback = [](uint8_t* block, size_t size, void* text) {
        static_cast<std::string*>(text)->append(block, block + size);
    };
    job.record.sink_user = &bytes;
    ASSERT_TRUE(job.Run());

    EXPECT_EQ(bytes.size() % 188, 0u);
    WriteFile("out.ts", bytes);
    EXPECT_EQ(Column(ReadClip("out.ts"), &ClipPicture::number), Numbers(0, 30));
}

TEST(Transcode, AFileFromAWebServerLosesNoPictures) {
    const HttpServer server;
    TranscodeJob job(server.Url(MakeClip("in.ts", {.frames = 40})), "out.ts");
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(Column(ReadClip("out.ts"), &ClipPicture::number), Numbers(0, 40));
}

TEST(Transcode, TheMapIsDrawnInItsChosenColour) {
    WriteFile("camera.xml",
              "<Configuration><Options><A><frameSize Width='6400' Height='3600'/></A></Options></Configuration>");
    WriteFile("road.geojson", R"({"type": "LineString", "coordinates": [[119.9, 30], [120.1, 30]]})");
    const Metadata looking_down{.position = {.latitude = 30'0010000,
                                             .longitude = 120'0000000,
                                             .horizontal_fov = 10472,
                                             .gimbal_frame_tilt = -15708,
                                             .altitude = 1000'00}};
    const ClipOptions clip{.frames = 5, .paint = PaintSolid(16), .metadata = [&](int) { return looking_down; }};

    std::vector<int> ink;
    for (const bool white : {false, true}) {
        TranscodeJob job(MakeClip("in.ts", clip), "out.ts");
        job.record.bitrate = 4 * kBitRate;
        job.record.osd_operator = ZELOSDOperator::Hidden;
        job.record.ar_enable = job.record.ar_show_lines = true;
        job.record.ar_camera_xml_path = "camera.xml";
        job.record.ar_vector_data_path = "road.geojson";
        job.record.ar_style_path = "styles.ofs";
        job.record.ar_line_color_set = white;
        job.record.ar_line_color = "#FFFFFF";
        ASSERT_TRUE(job.Run());
        ink.push_back(Ink("out.ts").at(4));
    }
    EXPECT_GT(ink[1] - ink[0], 1900);
}

TEST(Transcode, APartOfAFileEndsAtItsOwnPicture) {
    // Ten pictures a second, so that a second more or less is ten pictures. A later part of a recording begins
    // seconds into its stream, and not on a whole second.
    const std::string ts = MakeClip("in.ts", {.frames = 100, .frame_rate = {10, 1}});
    Shell("ffmpeg -v error -i in.ts -c copy -output_ts_offset 7.35 part.ts");
    const std::string mp4 = MakeClip("in.mp4", {.frames = 100, .gop = 5});
    const struct {
        std::string input;
        int64_t start, end;
        int first, last;
    } cases[] = {{ts, 0, 100, 0, 99},       {ts, 0, 50, 0, 50},    {ts, 50, 90, 50, 90}, {"part.ts", 0, 100, 0, 99},
                 {"part.ts", 0, 50, 0, 50}, {mp4, 50, 75, 50, 75}, {mp4, -1, 100, 0, 99}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.input + " from " + std::to_string(test.start) + " to " + std::to_string(test.end));
        TranscodeJob job(test.input, "out.ts");
        job.record.bitrate = kBitRate;
        job.record.start_position = test.start;
        job.record.end_position = test.end;
        std::vector<ClipPicture> pictures;
        job.on_finished = [&] { pictures = ReadClip("out.ts"); };
        ASSERT_TRUE(job.Run());
        EXPECT_EQ(Column(pictures, &ClipPicture::number), Numbers(test.first, test.last + 1));
        EXPECT_EQ(CountOwnMetadata(pictures), pictures.size());
        EXPECT_EQ(std::stoi(Shell("ffprobe -v error -count_frames -select_streams v -show_entries "
                                  "stream=nb_read_frames -of csv=p=0 out.ts")),
                  test.last + 1 - test.first);
    }
}

TEST(Transcode, APauseLosesNothingAndDestructionEndsIt) {
    const std::string clip = MakeClip("in.ts", {.frames = 60});
    for (const bool resume : {true, false}) {
        TranscodeJob job(clip, "out.mp4");
        job.record.bitrate = kBitRate;
        ASSERT_TRUE(job.Start());
        job->Pause(true);
        // Until a whole second has passed without a picture.
        ASSERT_TRUE(WaitUntil([&] { return job.frame_rates.CountIf([](int64_t rate) { return rate == 0; }) > 0; }));
        EXPECT_EQ(job.finished, 0);
        if (resume) {
            job->Pause(false);
            ASSERT_TRUE(job.WaitForEnd());
        }
        job.on_finished = [&] { EXPECT_LE(job->GetPosition(), 2); };
        job.Destroy();

        EXPECT_EQ(job.finished, 1);
        const auto numbers = Column(ReadClip("out.mp4"), &ClipPicture::number);
        EXPECT_EQ(numbers, Numbers(0, resume ? 60 : static_cast<int>(numbers.size())));
    }
}

TEST(Transcode, AFullDiskIsReportedBeforeTheEnd) {
    std::filesystem::create_symlink("/dev/full", "out.ts");
    TranscodeJob job(MakeClip("in.ts"), "out.ts");
    job.record.bitrate = kBitRate;
    job.on_finished = [&] { EXPECT_EQ(job.errors.Count("No space left"), 1u); };
    ASSERT_TRUE(job.Run());
}

TEST(Transcode, WhatCannotBeOpenedIsReported) {
    const std::string clip = MakeClip("in.ts", {.frames = 10});
    const std::pair<std::string, std::string> cases[] = {
        {"missing.ts", "out.ts"}, {clip, "no/folder.ts"}, {clip, "out.unknown"}, {clip, "rtmp://127.0.0.1:9/a/b"}};
    for (const auto& [input, output] : cases) {
        TranscodeJob job(input, output);
        ASSERT_TRUE(job.Start());
        const auto failed = [](const Report& report) { return report.code != ZELErrorCodeC_Ok; };
        EXPECT_TRUE(WaitUntil([&] { return job.status.CountIf(failed) > 0; })) << input << " to " << output;
        EXPECT_EQ(job->GetPosition(), 0);
        job.Destroy();
        EXPECT_EQ(job.finished, 0);
    }
}

template <typename Kind>
std::vector<Report> Refusal(Kind job) {
    EXPECT_FALSE(job.Start());
    job.record.error_callback = nullptr;
    EXPECT_FALSE(job.Start());
    return job.status.All();
}

TEST(Transcoder, BadRecordsAreRefusedWithOneReport) {
    const auto once = [](int code, const char* text) { return std::vector<Report>{{code, text}}; };
    EXPECT_EQ(Refusal(TranscodeJob("", "out.ts")), once(6, "Two input sources cannot be empty at the same time"));
    EXPECT_EQ(Refusal(TranscodeJob("in.ts", "")), once(6, "The output URL cannot be empty"));
    EXPECT_EQ(Refusal(ByteSinkJob("in.ts")), once(6, "The output format cannot be empty"));
    EXPECT_EQ(Refusal(CopyJob("", "out.ts")), once(6, "both major_url and sub_url was empty"));
    EXPECT_EQ(Refusal(Job<Transcoder::InitParameterCopyCustomIO>("in.ts")),
              once(4, "A stream copy into a byte sink is not supported"));
    EXPECT_EQ(Transcoder::CreateInstance(static_cast<Transcoder::InitParameterCopyInternalIO*>(nullptr)), nullptr);
}

template <typename Kind>
void ExpectPromptDestruction() {
    const std::string clip = MakeClip("in.ts");
    const SilentServer server(7000);
    const std::pair<std::string, std::string> cases[] = {
        {clip, "rtmp://127.0.0.1:7000/a/b"}, {clip, "rtsp://127.0.0.1:7000/a"}, {"udp://127.0.0.1:5000", "out.ts"}};
    for (const auto& [input, output] : cases) {
        for (const bool at_once : {true, false}) {
            Kind job(input, output);
            ASSERT_TRUE(job.Start());
            EXPECT_TRUE(at_once || WaitUntil([&] { return job->GetDuration() > 0 || IsUdpPortBound(5000); }));
            EXPECT_LT(TimeOf([&] { job.Destroy(); }), kPromptly) << input << " to " << output;
        }
    }
}

TEST(Transcoder, RefusesToBeDestroyedFromItsOwnCallbacksAndFinishes) {
    LogCapture log;
    TranscodeJob job(MakeClip("in.ts", {.frames = 100}), "out.mp4");
    job.record.bitrate = kBitRate;
    job.on_finished = [&] { Transcoder::DestroyInstance(&*job); };
    job.record.position_callback = [](int64_t seconds, void* self) {
        auto& host = *static_cast<TranscodeJob*>(self);
        host.positions.Add(seconds);
        Transcoder::DestroyInstance(&*host);
    };
    job.record.position_user = &job;
    ASSERT_TRUE(job.Run());
    job.Destroy();

    EXPECT_EQ(job.finished, 1);
    ASSERT_FALSE(job.positions.All().empty());
    EXPECT_EQ(log.Count("Transcoder::DestroyInstance refused"), job.positions.Size() + 1);
    EXPECT_EQ(Column(ReadClip("out.mp4"), &ClipPicture::number), Numbers(0, 100));
}

TEST(Transcoder, DestructionDoesNotWaitForASilentPeer) {
    ExpectPromptDestruction<TranscodeJob>();
    ExpectPromptDestruction<CopyJob>();
}

class TranscodeToNetwork : public testing::TestWithParam<Receiver::Protocol> {};

TEST_P(TranscodeToNetwork, AFileShorterThanThePreRollArrivesWhole) {
    Receiver receiver(GetParam());
    TranscodeJob job(MakeClip("in.ts", {.frames = 30}), receiver.Url());
    job.record.bitrate = kBitRate;
    std::atomic<int> data_calls = 0;
    job.record.data_callback = [](uint8_t*, uint64_t, int, void* calls) { ++*static_cast<std::atomic<int>*>(calls); };
    job.record.data_user = &data_calls;
    ASSERT_TRUE(job.Run());

    const auto pictures = receiver.Finish();
    EXPECT_EQ(Column(pictures, &ClipPicture::number), Numbers(0, 30));
    EXPECT_EQ(CountOwnMetadata(pictures), 30u);
    EXPECT_GE(data_calls, 30);
}

INSTANTIATE_TEST_SUITE_P(, TranscodeToNetwork,
                         testing::Values(Receiver::Protocol::Udp, Receiver::Protocol::Rtsp, Receiver::Protocol::Rtmp),
                         [](const auto& test) { return ToString(test.param); });

TEST(Transcode, ALiveStreamIsShownInTheWindowWhileItIsSent) {
    const XServer server;
    XWindow window(640, 360);
    const UdpSender sender(MakeClip("in.ts", {.paint = PaintSolid(235)}));
    Receiver receiver(Receiver::Protocol::Udp);
    TranscodeJob job(sender.Url(), receiver.Url());
    job.record.window_handle = window.Handle();
    ASSERT_TRUE(job.Start());

    EXPECT_TRUE(WaitUntil([&] { return window.Pixel(200, 120).Near({255, 255, 255}, 8); }));
    EXPECT_TRUE(receiver.WaitForPictures(10));
    EXPECT_TRUE(WaitUntil([&] { return job->GetPosition() > 0 && job->GetCurrentFramerate() > 0; }));

    job->Refresh();
    window.Resize(1280, 720);
    job->WindowResize(1280, 720);
    EXPECT_TRUE(WaitUntil([&] { return window.Pixel(900, 500).Near({255, 255, 255}, 8); }));
    job.Destroy();
    EXPECT_EQ(job.finished, 1);
}

}  // namespace
}  // namespace ZEL::Test

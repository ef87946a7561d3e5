/// A live player among other players and threads, and its end.
#include <future>

#include "live_fixture.h"
#include "support/files.h"
#include "support/player_stress.h"
#include "support/sample_flight.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using LiveLifecycle = LivePlayerTest;

constexpr int kLongestDestructionMs = 3000;

TEST_F(LiveLifecycle, EndsPromptlyJustAfterCreationAndOnASilentSource) {
    const NetworkLink link("eth0", "10.1.0.1");
    const SilentServer silent(7000);
    host.record.show_loading_animation = 1;
    for (const char* url : {"udp://127.0.0.1:5000", "udp://239.1.1.1:5000", "rtsp://127.0.0.1:7000/a",
                            "rtmp://127.0.0.1:7000/a/b", "http://127.0.0.1:7000/a.ts"}) {
        // The pauses land the stop in different steps of opening.
        for (const int pause_ms : {0, 1, 5, 300}) {
            ASSERT_TRUE(host.Open(url, "udp://127.0.0.1:5002"));
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
            EXPECT_LT(host.Close().count(), kLongestDestructionMs) << url << " after " << pause_ms;
        }
    }
    EXPECT_THAT(host.statuses.All(), ElementsAre());
    EXPECT_TRUE(std::filesystem::is_empty("video"));
}

TEST_F(LiveLifecycle, EndsPromptlyInMidPlayAndInAStall) {
    Play({}, ClipOptions{});
    EXPECT_LT(host.Close().count(), kLongestDestructionMs);

    ASSERT_TRUE(host.Open(major->Url(), sub->Url()));
    ASSERT_TRUE(host.WaitForPictures());
    major->Pause();
    ASSERT_TRUE(WaitForBlackWindow());
    EXPECT_LT(host.Close().count(), kLongestDestructionMs);
}

TEST_F(LiveLifecycle, ReportsItsEndAtDestructionAlsoWhenItsHttpStreamHasEnded) {
    const HttpServer server;
    ASSERT_TRUE(host.Open(server.Url(MakeClip("short.ts", {.frames = 10}))));
    ASSERT_TRUE(host.WaitForPictures());
    // The window is cleared when the stream has ended.
    ASSERT_TRUE(WaitForBlackWindow());
    EXPECT_THAT(host.statuses.All(), ElementsAre(Report{1, kStartReport}));
    host.Close();
    EXPECT_THAT(host.statuses.All(), ElementsAre(Report{1, kStartReport}, Report{1, "Render thread exit."}));
}

TEST_F(LiveLifecycle, ReportsASourceThatCannotBeOpenedWithoutItsPassword) {
    for (const char* url : {"rtsp://pilot:secret@127.0.0.1:7000/a", "udp://no-port"}) {
        const size_t reports = host.statuses.Size();
        ASSERT_TRUE(host.Open(url));
        ASSERT_TRUE(host.statuses.WaitForSize(reports + 1));
        EXPECT_LT(host.Close().count(), kLongestDestructionMs);
        EXPECT_EQ(host.statuses.Size(), reports + 1);
        EXPECT_NE(host.statuses.All().back().code, ZELErrorCodeC_Ok);
    }
    EXPECT_EQ(log.Count("secret") + host.statuses.Count("secret"), 0u);
}

TEST_F(LiveLifecycle, ComesBackFromAStallThatFoundEverySlotFilled) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future();
    host.on_picture = [&] {
        if (host.pictures.Size() == 5) released.wait();
    };
    Play({}, ClipOptions{});
    EXPECT_TRUE(host.pictures.WaitForSize(5));
    const int sent = major->Sent();
    EXPECT_TRUE(WaitUntil([&] { return major->Sent() > sent + 20; }));
    major->Pause();
    EXPECT_TRUE(WaitUntil([] { return !FindFiles("video", ".part1.").empty(); }));

    // The sub stream has no free slot either, and is recorded all the same.
    EXPECT_TRUE(WaitUntil([] { return ReadClip(FindFiles("video", "vid_sd_").back()).size() > 10; }));
    release.set_value();
    EXPECT_TRUE(WaitForBlackWindow());
    major->Resume();
    EXPECT_TRUE(host.WaitForPictures(10));
    host.Close();
}

TEST_F(LiveLifecycle, RunsBesideAnotherPlayerWithARecordingOfItsOwn) {
    major.emplace(MakeClip("white.ts", {.paint = PaintSolid(235)}));
    sub.emplace(MakeClip("red.ts", {.codec = AV_CODEC_ID_HEVC, .paint = PaintSolid(81, 90, 240)}), kSubPort);
    Host other(640, 360, 640, 0);
    ASSERT_TRUE(host.Open(major->Url()));
    ASSERT_TRUE(other.Open(sub->Url()));
    EXPECT_TRUE(host.WaitForPixel(100, 100, {255, 255, 255}));
    EXPECT_TRUE(other.WaitForPixel(100, 100, {255, 0, 0}));

    host.Close();
    EXPECT_TRUE(other.WaitForPictures(10));
    other.Close();
    const auto files = FindFiles("video");
    ASSERT_EQ(files.size(), 2u);
    for (const int index : {0, 1}) {
        int last_luma = 0;
        ReadClip(files[index], [&](const AVFrame& picture) { last_luma = picture.data[0][0]; });
        EXPECT_NEAR(last_luma, index ? 81 : 235, 3);
    }
}

TEST_F(LiveLifecycle, ShowsTheMulticastOfTheAdapterThatTheHostNames) {
    const NetworkLink white("white", "10.1.0.1");
    const NetworkLink red("red", "10.2.0.1");
    major.emplace(MakeClip("white.ts", {.paint = PaintSolid(235)}),
                  UdpSender::Options{.host = "239.1.1.1", .adapters = {white.FarEnd()}});
    sub.emplace(MakeClip("red.ts", {.paint = PaintSolid(81, 90, 240)}),
                UdpSender::Options{.host = "239.1.1.1", .adapters = {red.FarEnd()}});
    ASSERT_TRUE(host.Open(major->Url()));

    const std::pair<const NetworkLink&, Rgb> turns[] = {{red, {255, 0, 0}}, {white, {255, 255, 255}}};
    for (const auto& turn : turns) {
        // A request for an adapter that does not deliver yet is ignored.
        EXPECT_TRUE(WaitUntil([&] {
            host->SwitchAdapter(turn.first.Address().c_str());
            return host.window->Pixel(100, 100).Near(turn.second, 12);
        }));
    }
}

TEST_F(LiveLifecycle, TakesEveryOperationFromSeveralThreadsDuringPlay) {
    WriteFile("map.geojson", R"({"type": "Feature", "properties": {"name": "Mast"},
                                 "geometry": {"type": "Point", "coordinates": [120, 30]}})");
    WriteFile("camera.xml", "<Configuration/>");
    host.record.ar_enable = 1;
    host.record.ar_vector_path = "map.geojson";
    host.record.ar_camera_config_path = "camera.xml";
    host.record.ar_style_path = "style.ofs";
    Play({.metadata = [](int number) { return SampleFlightMetadata(number / 25.0); }}, ClipOptions{});

    EXPECT_TRUE(CallEveryOperation(*host, [&] { return host.pictures.Size() > 30; }));
    EXPECT_TRUE(host.WaitForPictures(5));
    EXPECT_THAT(host.statuses.All(), ElementsAre(Report{1, kStartReport}));
}

}  // namespace
}  // namespace ZEL::Test

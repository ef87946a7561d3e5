/// A live player among other players and threads, and its end.
#include <cstdio>
#include <future>
#include <random>
#include <sstream>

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

TEST_F(LiveLifecycle, RefusesToBeDestroyedFromItsOwnCallbacksAndGoesOn) {
    // From the data callback while it plays, and from the status callback at its start and during its destruction.
    static Host* self = nullptr;
    self = &host;
    host.on_picture = [&] { Player::DestroyInstance(&*host); };
    host.record.status_callback = [](ZELErrorCodeC code, const char* text, void*) {
        self->statuses.Add({code, text});
        Player::DestroyInstance(&**self);
    };
    Play();
    ASSERT_TRUE(host.WaitForPictures(10));
    EXPECT_LT(host.Close().count(), kLongestDestructionMs);

    EXPECT_THAT(host.statuses.All(), ElementsAre(Report{1, kStartReport}, Report{1, "Render thread exit."}));
    EXPECT_GE(log.Count("Player::DestroyInstance refused"), 12u);
}

TEST_F(LiveLifecycle, SumsUpWhatFfmpegSaysAboutEachPictureBeforeTheFirstKeyFrame) {
    MakeClip("major.ts", {.frames = 200, .gop = 100});
    major.emplace("major.ts", UdpSender::Options{.first = 5});
    ASSERT_TRUE(host.Open(major->Url()));
    ASSERT_TRUE(host.WaitForPictures());
    host.Close();

    // FFmpeg says three things about each of the 95 pictures before the key frame.
    const auto ffmpeg = log.CountIf([](const Report& line) { return line.code == 200; });
    EXPECT_EQ(log.Count("ffmpeg ERROR: non-existing PPS 0 referenced\n"), 1u);
    EXPECT_EQ(log.Count("ffmpeg ERROR: non-existing PPS 0 referenced ("), 1u);
    EXPECT_LE(ffmpeg, 6u);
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

TEST_F(LiveLifecycle, ShowsTheFirstUdpStreamThatCanBeDecodedAndReportsOnlyOneFailure) {
    struct Case {
        const char* name;
        bool noise;
        ClipOptions clip;
        int first;
    };
    // The second is longer without a key frame than the input is examined.
    const Case cases[] = {{"noise first", true, {}, 0},
                          {"no key frame for 12 s", false, {.frames = 300, .gop = 300}, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MakeClip("major.ts", test.clip);
        Host player(640, 360);
        player.record.show_loading_animation = 1;
        ASSERT_TRUE(player.Open("udp://127.0.0.1:5000"));
        ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
        if (test.noise) {
            const UdpNoise noise;
            // The first failure is logged, the attempts after it only in sum.
            ASSERT_TRUE(log.WaitFor("VDemuxer: Open file udp://127.0.0.1:5000 failed", log.Count("Open file") + 1));
        } else {
            major.emplace("major.ts", UdpSender::Options{.first = test.first});
        }
        ASSERT_TRUE(player.statuses.WaitForSize(1));
        EXPECT_TRUE(WaitUntil([&] { return !player.window->Read().InkBounds().Empty(); }))
            << "the loading screen stays";
        if (test.noise) major.emplace("major.ts");

        ASSERT_TRUE(player.WaitForPictures(30));
        major->Pause();
        EXPECT_TRUE(WaitUntil([&] { return player.NumberInWindow() == player.PictureNumbers().back(); }));
        EXPECT_EQ(player.PictureNumbers().front(), 0) << "shown from the first key frame, with its own metadata";
        const std::vector<Report> statuses = player.statuses.All();
        ASSERT_EQ(statuses.size(), 2u);
        EXPECT_NE(statuses[0].code, ZELErrorCodeC_Ok);
        EXPECT_EQ(statuses[1], (Report{1, kStartReport}));
        player.Close();
        major.reset();
    }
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

/// One group, white on one adapter and red on another.
class LiveTwoAdapters : public LivePlayerTest {
protected:
    LiveTwoAdapters() {
        major.emplace(MakeClip("white.ts", {.paint = PaintSolid(235)}),
                      UdpSender::Options{.host = "239.1.1.1", .adapters = {white.FarEnd()}});
        sub.emplace(MakeClip("red.ts", {.paint = PaintSolid(81, 90, 240)}),
                    UdpSender::Options{.host = "239.1.1.1", .adapters = {red.FarEnd()}});
    }

    const NetworkLink white{"white", "10.1.0.1"};
    const NetworkLink red{"red", "10.2.0.1"};
};

TEST_F(LiveTwoAdapters, ShowsTheMulticastOfTheAdapterThatTheHostNames) {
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

TEST_F(LiveTwoAdapters, BeginsAMulticastOnTheAdapterThatItsUrlNames) {
    const std::pair<const NetworkLink&, Rgb> choices[] = {{red, {255, 0, 0}}, {white, {255, 255, 255}}};
    for (const auto& [link, colour] : choices) {
        SCOPED_TRACE(link.Address());
        ASSERT_TRUE(host.Open("udp://239.1.1.1:5000?localaddr=" + link.Address()));
        ASSERT_TRUE(host.WaitForPictures(10));
        // The window shows a picture just after the host hears of it.
        EXPECT_TRUE(WaitUntil([&] { return host.window->Pixel(100, 100).Near(colour, 12); }));
        host.Close();
    }
}

TEST_F(LiveLifecycle, ShowsOnlyTheUdpThatItsUrlNamesAndSharesItsPortWithNoOtherUser) {
    const NetworkLink radio("radio", "10.77.0.1");
    // Sent to the station's other address: a player that took every address would show it.
    const UdpSender stranger(
        MakeClip("stranger.ts", {.paint = PaintSolid(81, 90, 240),
                                 .metadata = [](int number) { return NumberedMetadata(number + 100); }}),
        UdpSender::Options{.host = radio.Address()});
    Play();
    if (Process("exec setpriv --reuid=nobody --regid=nogroup --clear-groups true").Wait() != 0) {
        GTEST_SKIP() << "needs root: a user namespace of our own has no second user";
    }
    Process other_user(
        "exec setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c '"
        "import socket\n"
        "for host in (\"\", \"127.0.0.1\"):\n"
        "    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
        "    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)\n"
        "    try:\n"
        "        s.bind((host, 5000)); print(\"bound\", host)\n"
        "    except OSError as error:\n"
        "        print(\"refused\", error.errno)\n"
        "'");
    EXPECT_EQ(other_user.Wait(), 0);
    EXPECT_EQ(other_user.Output(), "refused 98\nrefused 98\n");

    ASSERT_TRUE(WaitUntil([&] { return stranger.Sent() >= 50; }));
    ASSERT_TRUE(host.WaitForPictures(25));
    EXPECT_THAT(host.PictureNumbers(), testing::Each(testing::Lt(100)));
    EXPECT_THAT(host.NumberInWindow(), testing::AllOf(testing::Ge(0), testing::Lt(50)));
    // Said once, with who sent it where.
    EXPECT_EQ(log.Count("udp://127.0.0.1:5000: datagrams from 10.77.0.1:"), 1u);
    EXPECT_EQ(log.Count(" to 10.77.0.1 are not what the URL names (127.0.0.1:5000), and are dropped"), 1u);
}

/// The datagrams that the system has dropped for the socket bound to this UDP port, its buffer being full.
int SystemDrops(int port) {
    std::istringstream table(ReadFile("/proc/net/udp"));
    std::string line;
    std::getline(table, line);
    char bound[8];
    std::snprintf(bound, sizeof bound, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, field;
        fields >> slot >> local;
        if (!local.ends_with(bound)) continue;
        while (fields >> field) {
        }
        return std::stoi(field);
    }
    return -1;
}

TEST_F(LiveLifecycle, LosesNoDatagramOfKeyFramesSentAtOnceWithTheBufferOfAStockSystem) {
    // Grain that changes at each key frame only: key frames of about a megabyte, at 20 Mbit/s.
    constexpr int kGop = 10;
    MakeClip("major.ts",
             {.width = 1920, .height = 1080, .frames = 100, .gop = kGop, .paint = [](AVFrame& picture, int number) {
                  PaintNumbered(picture, number);
                  std::mt19937 random(number / kGop);
                  for (int y = 0; y < picture.height * 9 / 10; ++y) {
                      uint8_t* row = picture.data[0] + y * picture.linesize[0];
                      for (int x = 0; x < picture.width; ++x) row[x] = static_cast<uint8_t>(random());
                  }
              }});
    // The system's limit is not one of a network namespace's own, so the URL asks for what an unprivileged program
    // is granted on a stock system, whose limit is 212,992 bytes.
    ASSERT_TRUE(host.Open("udp://127.0.0.1:5000?buffer_size=212992"));
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    // Over the Fast Ethernet port of a radio.
    major.emplace("major.ts", UdpSender::Options{.link_bits_per_second = 100'000'000});
    ASSERT_TRUE(WaitUntil([&] { return major->Sent() >= 250; }));
    major.reset();

    EXPECT_EQ(log.Count("udp://127.0.0.1:5000?buffer_size=212992: the socket's buffer asked for 212992 bytes, granted "
                        "212992 (the system's count 425984)"),
              1u);
    EXPECT_EQ(SystemDrops(5000), 0);
    EXPECT_EQ(log.Count("datagrams lost"), 0u);
    EXPECT_GT(host.PictureNumbers().size(), 0u);
}

TEST_F(LiveLifecycle, OpensEveryUdpUrlThatFfmpegOpenedOrSaysWhatItDoesNotSupport) {
    MakeClip("major.ts", {.frames = 100});
    const struct {
        const char* url;
        const char* sent_to;  ///< Empty for a URL that is refused.
        const char* refusal = "";
    } cases[] = {
        {"udp://@127.0.0.1:5000", "127.0.0.1"},
        {"udp://:5000", "127.0.0.1"},
        {"udp://@:5000", "127.0.0.1"},
        {"udp://[::1]:5000", "[::1]"},
        {"udp://[::]:5000", "[::1]"},
        {"udp://[::]:5000", "127.0.0.1"},
        {"udp://:5000?localaddr=127.0.0.1", "127.0.0.1"},
        {"udp://127.0.0.1:6000?localport=5000", "127.0.0.1"},
        {"udp://127.0.0.1:5000/path?buffer_size=212992&fifo_size=100000&overrun_nonfatal=1&pkt_size=1316&reuse=0&"
         "connect=0&ttl=4&broadcast=1&unknown=1",
         "127.0.0.1"},
        {"udp://127.0.0.1:5000?connect=1", "", "url invalid: connect is not supported"},
        {"udp://127.0.0.1:5000?timeout=1000000", "", "url invalid: timeout is not supported"},
        {"udp://127.0.0.1:5000?sources=127.0.0.1", "", "url invalid: sources is not supported"},
        {"udp://127.0.0.1:5000?block=10.0.0.1", "", "url invalid: block is not supported"},
        {"udp://127.0.0.1:5000?reuse=1", "", "url invalid: a unicast port is shared with no other socket (reuse)"},
        {"udp://127.0.0.1:5000?buffer_size=big", "", "url invalid: buffer_size is not a number: big"},
        // 188 GB, and a count whose bytes would wrap around to 2 KB.
        {"udp://127.0.0.1:5000?fifo_size=1000000000", "",
         "url invalid: fifo_size is above 1000000 (188 MB): 1000000000"},
        {"udp://127.0.0.1:5000?fifo_size=98120796485398129", "",
         "url invalid: fifo_size is above 1000000 (188 MB): 98120796485398129"},
        {"udp://[ff02::1]:5000", "", "url invalid: an IPv6 multicast group is not supported"},
        // FFmpeg could neither bind to it nor join a group there.
        {"udp://:5000?localaddr=10.9.9.9", "", "url invalid: localaddr 10.9.9.9 is not an address of this machine"},
        {"udp://127.0.0.1:5000?localaddr=10.9.9.9", "",
         "url invalid: localaddr 10.9.9.9 is not an address of this machine"},
        {"udp://239.1.1.1:5000?localaddr=10.9.9.9", "",
         "url invalid: localaddr 10.9.9.9 is not an address of this machine"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.url) + " sent to " + test.sent_to);
        const size_t started = host.statuses.Count(kStartReport);
        if (!*test.sent_to) {
            const size_t refused = host.statuses.Count(test.refusal);
            EXPECT_TRUE(host.Open(test.url));
            EXPECT_TRUE(host.statuses.WaitFor(test.refusal, refused + 1));
            host.Close();
            continue;
        }
        const std::string camera =
            "exec ffmpeg -v error -re -stream_loop -1 -i major.ts -map 0 -c copy -f mpegts "
            "'udp://" +
            std::string(test.sent_to) + ":5000?pkt_size=1316'";
        {
            // FFmpeg's own reading of the URL.
            const Process sender(camera);
            EXPECT_THAT(Shell("timeout 20 ffprobe -v quiet -analyzeduration 1000000 -select_streams v -show_entries "
                              "stream=codec_name -of csv=p=0 '" +
                              std::string(test.url) + "'"),
                        testing::HasSubstr("h264"));
        }
        ASSERT_TRUE(host.Open(test.url));
        ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000) || IsUdpPortBound(6000); }));
        const Process sender(camera);
        EXPECT_TRUE(host.statuses.WaitFor(kStartReport, started + 1));
        host.Close();
    }
}

TEST_F(LiveLifecycle, RefusesASecondPlayerOfItsUdpPortAndGoesOn) {
    Play();
    Host second(320, 180, 700, 0);
    ASSERT_TRUE(second.Open("udp://0.0.0.0:5000"));
    EXPECT_TRUE(second.statuses.WaitFor("udp://0.0.0.0:5000 failed, error description: Address already in use"));
    EXPECT_EQ(second.statuses.Size(), 1u);
    EXPECT_TRUE(host.WaitForPictures(25));
}

TEST_F(LiveLifecycle, TellsOfAUdpSocketThatFailsForGoodAndOpensAnother) {
    MakeClip("major.ts", {});
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "while it plays" : "while it waits for a stream");
        const std::string failed = "udp://127.0.0.1:5000: the reading of its socket has ended: receiving has failed ";
        const std::string read_failed =
            "VDemuxer: read frame failed, error: Socket operation on non-socket, file name: udp://127.0.0.1:5000";
        const size_t failures = log.Count(failed), read_failures = log.Count(read_failed);
        Host player(640, 360);
        if (playing) major.emplace("major.ts");
        ASSERT_TRUE(player.Open("udp://127.0.0.1:5000"));
        if (playing) {
            ASSERT_TRUE(player.WaitForPictures());
        }
        ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));

        ASSERT_TRUE(BreakUdpSocket(5000));
        EXPECT_TRUE(log.WaitFor(failed, failures + 1));
        // The broken one is closed by then.
        ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
        major.emplace("major.ts");
        EXPECT_TRUE(player.WaitForPictures(50));
        if (playing) {
            // A link that fails later is told in the log, as that of a server is.
            EXPECT_EQ(log.Count(read_failed), read_failures + 1);
            EXPECT_THAT(player.statuses.All(), ElementsAre(Report{1, kStartReport}));
        } else {
            // As the first attempt to open it that has failed.
            EXPECT_EQ(player.statuses.Count(": Socket operation on non-socket"), 1u);
        }
        major.reset();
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

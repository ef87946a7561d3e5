/*
 * Plays generated clips through the exported player in a private X server and checks the result
 * from outside: picture numbers and colours read back from the window, the reported position,
 * status reports and the count of end callbacks. The fixture supplies the server, a host for one
 * player and polling helpers, since decoding and drawing go on in other threads. Many tests open a
 * clip paused at picture 0 and then apply one operation at a time, waiting for its effect before
 * the next. Expected numbers follow from 25 pictures a second, except in the last test, which uses
 * 5.
 */
#include <optional>
#include <thread>

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/host.h"
#include "support/peers.h"
#include "support/player_stress.h"
#include "support/process.h"
#include "support/receivers.h"
#include "support/sample_flight.h"

namespace ZEL::Test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr Rgb kBlack{0, 0, 0};
// What PaintSolid(126) gives on screen: video luma runs from 16 to 235, so (126 - 16) * 255 / 219
// is about 128. In the same way 81, 90, 240 gives kRed.
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
const Report kOk{1, "Ok"};

/// Long enough to be still playing on the slowest machine.
std::string LongClip(const std::string& name, ClipOptions options = {}) {
    // These four replace whatever the caller set. 1500 pictures last 60 seconds, and a key frame
    // every 40 means that most seeks land between two: picture 251 has to be decoded onwards from
    // 240.
    options.width = 160;
    options.height = 90;
    options.frames = 1500;
    options.gop = 40;
    return MakeClip(name, options);
}

class Playback : public testing::Test {
protected:
    [[nodiscard]] static bool Shows(const Host& player, int number) {
        return WaitUntil([&] { return player.NumberInWindow() == number; });
    }
    [[nodiscard]] static bool Ends(const Host& player) {
        return WaitUntil([&] { return player.ends > 0; });
    }
    // Opening starts playback, so some pictures may have passed before the pause takes hold. The
    // seek comes after the pause to go back to picture 0 and stay there; the other way round,
    // playback could move on from it.
    [[nodiscard]] static bool OpenPaused(Host& player, const std::string& major, const std::string& sub = "") {
        if (!player.Open(major, sub)) return false;
        player->TogglePause();
        player->SeekToRatio(0);
        return player.WaitForPictures();
    }
    int64_t Position() const {
        int64_t seconds = -1;
        host->GetPosition(&seconds);
        return seconds;
    }

    // Declared before the host, so that the server exists when the host's window is made and
    // outlives it. Its 720 rows hold two windows of 360, for the tests that run a second player.
    XServer server{640, 720};
    Host host{640, 360};
};

TEST_F(Playback, PlaysALivePlayersRecordingWithItsDisplayToTheLastPicture) {
    // The pictures are plain grey, so their number travels in the metadata as the flight time.
    const auto flight = [](int number) {
        Metadata metadata = SampleFlightMetadata(number / 25.0);
        metadata.external = {.layout = 3};
        metadata.position.flight_time = number;
        return metadata;
    };
    {
        // The sender and the live player are gone at the end of this block, before the recording
        // is looked up and read.
        const UdpSender aircraft(MakeClip("flight.ts", {.frames = 500, .paint = PaintSolid(126), .metadata = flight}));
        Host live(640, 360, 0, 360);
        ASSERT_TRUE(live.Open(aircraft.Url()));
        ASSERT_TRUE(WaitUntil([&] { return live.pictures.Size() > 0 && aircraft.Sent() > 75; }));
        ASSERT_TRUE(live.WaitForPictures(10));
    }
    const std::string recording = FindFiles("video", "vid_hd").at(0);
    const auto recorded = ReadClip(recording);

    host.record.osd_operator = ZELOSDOperator::Full;
    ASSERT_TRUE(OpenPaused(host, recording));
    const auto display_pixels = [&] { return 640 * 360 - host.window->Read().Count({0, 0, 640, 360}, kGrey, 12); };
    // Has to come before the display is counted: a window that is still empty has no grey, and
    // would count as 230,400 pixels of display.
    ASSERT_TRUE(host.WaitForPixel(200, 250, kGrey));
    EXPECT_TRUE(WaitUntil([&] { return display_pixels() > 2000; }));
    host->OsdSwitch(ZELOSDOperator::Hidden);
    EXPECT_TRUE(WaitUntil([&] { return display_pixels() < 1000; }));
    EXPECT_GT(host.events.Size(), 0U);

    const auto begin = std::chrono::steady_clock::now();
    host->TogglePause();
    ASSERT_TRUE(Ends(host));
    const auto played_for = std::chrono::steady_clock::now() - begin;
    // For a recording of 75 pictures the limits are 2.88 and 5.5 seconds.
    EXPECT_GT(played_for, (recorded.size() - 3) * 40ms);
    // Half as long again and a second to start allow for a loaded machine, and still catch half speed in a recording
    // of three seconds, the shortest that the live player makes here.
    EXPECT_LT(played_for, recorded.size() * 60ms + 1s);
    EXPECT_EQ(host.PictureNumbers().back(), int{recorded.back().metadata->position.flight_time});
    EXPECT_TRUE(host.WaitForPixel(200, 250, kBlack));
    host.Close();
    // Closing after the end must not report a second one.
    EXPECT_EQ(host.ends, 1);
    EXPECT_THAT(host.statuses.All(), ElementsAre(kOk));
}

TEST_F(Playback, NeedsAMajorFileWithPicturesButNoSubFileAndNoWindow) {
    MakeClip("clip.ts", {.frames = 5});
    Shell("ffmpeg -v error -f lavfi -i sine=d=0.2 sound.wav");
    const Report neither{0, "PlayerPlayback: both major and sub file open failed."};
    const struct {
        const char *major, *sub;
        int device_index;
        Report expected;
    } cases[] = {
        {"missing.ts", "", 0, neither},
        {" udp://127.0.0.1:5000", "missing.ts", 0, neither},
        {"sound.wav", "", 0, neither},
        {"missing.ts", "clip.ts", 0, {0, "PlayerPlayback: major file open failed."}},
        {"clip.ts", "", -1, {6, "PlayerLive: device index must grater than 0"}},
        {"clip.ts", "missing.ts", 0, kOk},
    };
    // Counted before the loop opens anything, as the level that each refused open must fall back
    // to.
    const int resting_threads = ThreadCount();
    for (const auto& test : cases) {
        Host windowless;
        windowless.record.device_index = test.device_index;
        const bool opened = windowless.Open(test.major, test.sub);
        EXPECT_EQ(opened, test.expected == kOk) << test.major;
        EXPECT_THAT(windowless.statuses.All(), ElementsAre(test.expected));
        EXPECT_TRUE(opened ? Ends(windowless) : windowless.ends == 0);
        // A refusal may come after a file has been opened, and its threads started, for the other.
        EXPECT_TRUE(opened || WaitUntil([&] { return ThreadCount() <= resting_threads; })) << test.major;
    }
}

TEST_F(Playback, PausesStepsAndSeeksBothFiles) {
    // The sound stops a second before the pictures do, and the duration must still be that of the
    // longer stream.
    ASSERT_TRUE(OpenPaused(host, LongClip("major.mp4", {.b_frames = 2, .sound_seconds = 59}), LongClip("sub.ts")));
    int64_t duration = 0;
    host->GetDuration(&duration);
    EXPECT_EQ(duration, 60);

    // Each number is the picture expected after the move, counted from the one before: 1 + 250 =
    // 251, 251 - 25 = 226, and so on. The last move would go from 2 to -248 and stops at 0.
    const std::pair<void (Player::*)(), int> moves[] = {{&Player::StepFrame, 1},        {&Player::SeekForward10s, 251},
                                                        {&Player::SeekBackward1s, 226}, {&Player::StepFrame, 227},
                                                        {&Player::SeekForward1s, 252},  {&Player::SeekBackward10s, 2},
                                                        {&Player::SeekBackward10s, 0}};
    for (const auto& [move, number] : moves) {
        ((*host).*move)();
        for (const uint32_t layout : {3, 4}) {
            host->SetLayoutOverride(layout);
            ASSERT_TRUE(host.WaitForPictures());
            ASSERT_TRUE(Shows(host, number)) << "layout " << layout << " shows " << host.NumberInWindow();
        }
        EXPECT_EQ(Position(), number / 25);
    }
    // Half of 60 seconds and a little more, 30.03, lies between picture 750 at 30.00 and 751 at
    // 30.04, so rounding cannot tip it to a neighbour.
    host->SeekToRatio(0.5005);
    EXPECT_TRUE(Shows(host, 750));
    EXPECT_EQ(Position(), 30);
    host->TogglePause();
    EXPECT_TRUE(WaitUntil([&] { return Position() > 30; }));
}

TEST_F(Playback, SettingsTakeEffectWhilePaused) {
    ASSERT_TRUE(OpenPaused(host, LongClip("major.ts", {.paint = PaintSolid(126)}),
                           LongClip("sub.ts", {.paint = PaintSolid(81, 90, 240)})));
    ASSERT_TRUE(host.WaitForPixel(600, 40, kGrey));
    host->SetLayoutOverride(1);
    EXPECT_TRUE(host.WaitForPixel(600, 40, kRed));
    host->SetBrightness(255);
    EXPECT_TRUE(host.WaitForPixel(10, 180, kWhite));
    host->SetAspectRatio(1, 2);
    // A ratio with a zero side must leave the 1:2 in force: the black edge expected below is
    // checked after both calls.
    host->SetAspectRatio(0, 9);
    ASSERT_TRUE(host.WaitForPictures());
    EXPECT_TRUE(host.WaitForPixel(10, 180, kBlack));
    // The window and the player are told of the new size separately. At half the width, the point
    // that was beside the picture lies on it again.
    host.window->Resize(320, 360);
    host->WindowResize(320, 360);
    EXPECT_TRUE(host.WaitForPixel(10, 180, kWhite));
}

TEST_F(Playback, ZoomsAndDragsWithinAPictureSmallerThanTheCanvas) {
    // Of sixteen columns, the fifth to the eighth are white.
    const auto stripe = [](AVFrame& picture, int) { PaintNumbered(picture, 0x00F0); };
    ASSERT_TRUE(OpenPaused(host, LongClip("clip.ts", {.paint = stripe})));
    ASSERT_TRUE(Shows(host, 0x00F0));
    // Twofold about the centre of a 1920 by 1080 canvas, the white stripe grows from 480..960 to
    // 0..960, the left eight columns: 0x00FF. The upward drag must stop at the picture's lower
    // edge and leave that number readable.
    host->Zoom(1, 960, 540);
    ASSERT_TRUE(host.WaitForPictures());
    host->Drag(960, 1000, 960, 0);
    EXPECT_TRUE(Shows(host, 0x00FF)) << host.NumberInWindow();
    // Asks for 1920 to the right, but the enlarged picture has just 960 to spare on that side. The
    // stripe stops at 960..1920, which reads 0xFF00; without the limit it would leave the canvas.
    host->Drag(0, 540, 1920, 540);
    EXPECT_TRUE(Shows(host, 0xFF00)) << host.NumberInWindow();
    host->Zoom(-1, 960, 540);
    EXPECT_TRUE(Shows(host, 0x00F0)) << host.NumberInWindow();
}

TEST_F(Playback, LimitsTheRateOfRefreshes) {
    ASSERT_TRUE(OpenPaused(host, LongClip("clip.ts")));
    host->SetMaxMajorFrameRate(10);
    ASSERT_TRUE(host.WaitForPictures());
    const auto begin = std::chrono::steady_clock::now();
    // Six pictures at ten a second span at least five gaps, 500 ms, of which one is allowed for
    // timing. At 25 a second they would take about 240 ms and fail.
    ASSERT_TRUE(host.WaitForPictures(6));
    EXPECT_GT(std::chrono::steady_clock::now() - begin, 400ms);
}

TEST_F(Playback, ALockHoldsThePictureUntilAnyThreadReleasesIt) {
    ASSERT_TRUE(host.Open(LongClip("clip.ts")));
    // An unlock without a lock must not upset anything: pictures still have to come.
    host->UnlockFrame();
    ASSERT_TRUE(host.WaitForPictures());
    host->LockFrame();
    const int64_t locked_at = Position();
    // The position goes on under the lock while the window stands still. A picture already on its
    // way may appear just after the lock, so the held number is read later, then compared again
    // about a second on, when 25 more would have been shown.
    ASSERT_TRUE(WaitUntil([&] { return Position() >= locked_at + 1; }));
    const int held = host.NumberInWindow();
    ASSERT_TRUE(WaitUntil([&] { return Position() >= locked_at + 2; }));
    EXPECT_EQ(host.NumberInWindow(), held);
    std::thread([&] { host->UnlockFrame(); }).join();
    EXPECT_TRUE(WaitUntil([&] { return host.NumberInWindow() > held + 20; }));
}

TEST_F(Playback, ShowsWholePicturesThroughChangesOfSize) {
    const auto paint_second = [](AVFrame& picture, int) { PaintNumbered(picture, 0xA55A); };
    MakeClip("first.ts", {.frames = 2});
    MakeClip("second.ts", {.width = 3840, .height = 2160, .frames = 1, .paint = paint_second});
    LongClip("third.ts");
    // The durations are two pictures and one picture of 40 ms, which puts the joined clips end to
    // end. They are copied without encoding, so the decoder itself meets the changes of size.
    WriteFile("list.txt", "file first.ts\nduration 0.08\nfile second.ts\nduration 0.04\nfile third.ts\n");
    Shell("ffmpeg -v error -f concat -i list.txt -c copy joined.ts");

    ASSERT_TRUE(OpenPaused(host, "joined.ts"));
    // Picture 0 of the first clip is already showing. The steps give its picture 1, the single
    // large one, and then 0 and 1 of the third clip.
    for (const int number : {1, 0xA55A, 0, 1}) {
        host->StepFrame();
        ASSERT_TRUE(Shows(host, number)) << number << " is shown as " << host.NumberInWindow();
    }
}

TEST_F(Playback, AWindowThatDiesIsReportedAndEndsPlayback) {
    ASSERT_TRUE(host.Open(LongClip("clip.ts")));
    ASSERT_TRUE(host.WaitForPictures());
    host.window->Destroy();
    ASSERT_TRUE(Ends(host));
    // The clip lasts 60 seconds, so a position below 50 shows that the lost window ended playback,
    // not the end of the file.
    EXPECT_LT(Position(), 50);
    EXPECT_THAT(host.statuses.All(),
                ElementsAre(kOk, testing::Field(&Report::code, ZELErrorCodeC_WindowHandleInvalid)));
}

TEST_F(Playback, ASecondPlayerDoesNotDisturbTheFirst) {
    const std::string clip = LongClip("clip.ts", {.sound_seconds = 59});
    ASSERT_TRUE(OpenPaused(host, clip));
    host->StepFrame();
    ASSERT_TRUE(Shows(host, 1));
    {
        Host second(640, 360, 0, 360);
        ASSERT_TRUE(second.Open(clip));
        // At 59.4 seconds, past the end of the sound, so the second player soon finishes by itself
        // while the first stays paused on picture 1.
        second->SeekToRatio(0.99);
        ASSERT_TRUE(Ends(second));
    }
    EXPECT_EQ(host.NumberInWindow(), 1);
    host->TogglePause();
    EXPECT_TRUE(WaitUntil([&] { return Position() >= 1; }));
    EXPECT_EQ(host.ends, 0);
}

TEST_F(Playback, IsDestroyedInEveryStateWithoutAnEndOrAThreadLeft) {
    const std::string clip = LongClip("clip.ts", {.sound_seconds = 59});
    const std::pair<const char*, void (*)(Host&)> states[] = {
        {"playing", [](Host& player) { ASSERT_TRUE(player.WaitForPictures()); }},
        {"just created", [](Host&) {}},
        {"paused", [](Host& player) { player->TogglePause(); }},
        {"seeking", [](Host& player) { player->SeekToRatio(0.5); }},
        {"locked", [](Host& player) { player->LockFrame(); }},
        {"starting a push", [](Host& player) { player->StartPush("push.ts", 0, nullptr, nullptr, nullptr, nullptr); }},
    };
    // Taken after the first round has closed, so that threads which stay with the process once
    // started belong to the level. Later rounds must not add to it.
    std::optional<int> resting_threads;
    for (const auto& [name, enter] : states) {
        ASSERT_TRUE(host.Open(clip, clip));
        enter(host);
        host.Close();
        EXPECT_EQ(host.ends, 0) << name;
        if (!resting_threads) resting_threads = ThreadCount();
        EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= resting_threads; })) << name;
    }
}

TEST_F(Playback, TakesEveryOperationFromSeveralThreadsAndFromItsCallbacks) {
    host.on_picture = [&] {
        // A picture can arrive while the host holds no player, and the callback then has nothing
        // to lock.
        if (!host.operator->()) return;
        host->LockFrame();
        host->UnlockFrame();
    };
    // Seeks from several threads add up; the file is long enough that they do not reach its end.
    const ClipOptions options{.width = 160, .height = 90, .frames = 1500, .frame_rate = {5, 1}, .sound_seconds = 30};
    ASSERT_TRUE(host.Open(MakeClip("clip.ts", options), "clip.ts"));
    EXPECT_TRUE(CallEveryOperation(*host, [&] { return host.pictures.Size() > 10; }));
    EXPECT_EQ(host.ends, 0);
    // The clip lasts 300 seconds at 5 pictures a second, so this is 150.15 seconds, just after
    // picture 750. Playback may be running, hence "at least".
    host->SeekToRatio(0.5005);
    EXPECT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() >= 750; }));
    EXPECT_THAT(host.statuses.All(), ElementsAre(kOk));
}

}  // namespace
}  // namespace ZEL::Test

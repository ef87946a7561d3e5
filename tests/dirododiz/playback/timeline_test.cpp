/*
 * Checks the arithmetic that keeps pictures and sound together, first as single functions, then
 * through PlaybackTimeline in simulated time. Run advances the clock by a millisecond at a time,
 * calls the test's callback and then, unless a picture was shown just before, Refresh, which asks
 * the timeline to show, drop or wait. The numbers of the shown pictures collect in `shown`, for
 * comparison with the position that elapsed time or heard sound gives.
 */
#include <cmath>
#include <functional>

#include <gmock/gmock.h>

#include "dirododiz/playback/zel_playback_timeline.h"

namespace ZEL::Test {
namespace {

using Action = PlaybackTimeline::Verdict::Action;

constexpr double kPicture = 0.04;

TEST(PlaybackClock, DelayFollowsTheMaster) {
    const struct {
        double delay, diff, expected;
    } cases[] = {
        {0.04, 0.039, 0.04}, {0.04, -0.039, 0.04}, {0.04, 0.05, 0.08}, {0.04, -0.05, 0},      {0.02, 0.03, 0.02},
        {0.5, 0.09, 0.5},    {0.5, 0.2, 0.7},      {0.5, -0.2, 0.3},   {0.04, kNoTime, 0.04}, {0.04, -10, 0.04},
    };
    for (const auto& test : cases) {
        EXPECT_NEAR(targetDelay(test.delay, test.diff, 10), test.expected, 1e-9) << test.delay << ", " << test.diff;
    }
}

// A step counts if it is above 0 and within the limit of 10: 22 - 20 = 2, but 11 and 0 fall back
// to 0.04. Between different serials the result is 0.
TEST(PlaybackClock, AnUnbelievableStepGivesThePicturesOwnDuration) {
    const FrameTime picture{1, 20, kPicture};
    EXPECT_EQ(vpDuration(picture, {1, 22}, 10), 2);
    EXPECT_EQ(vpDuration(picture, {1, 31}, 10), kPicture);
    EXPECT_EQ(vpDuration(picture, {1, 20}, 10), kPicture);
    EXPECT_EQ(vpDuration(picture, {2, 22}, 10), 0);
}

// Each call moves the speed by at most 0.001: down to 0.9 when packets run short, up to 1.01 when
// they pile up, and otherwise back towards 1, as from 0.95 to 0.951.
TEST(PlaybackClock, ARealtimeInputSteersTheSpeedWithinLimits) {
    const struct {
        double speed;
        int packets;
        double expected;
    } cases[] = {{1, 2, 0.999}, {0.9, 0, 0.9}, {1, 11, 1.001}, {1.01, 50, 1.01}, {0.95, 10, 0.951}, {1, 3, 1}};
    for (const auto& test : cases) EXPECT_NEAR(checkExternalClockSpeed(test.speed, test.packets), test.expected, 1e-9);
}

TEST(PlaybackClock, SoundIsStretchedOnlyForALastingDifferenceAndByATenthAtMost) {
    const std::pair<double, int> cases[] = {{0.01, 1000}, {0.05, 1050}, {0.5, 1100}, {-0.5, 900}, {12, 1000}};
    for (const auto& [diff, expected] : cases) {
        AudioSynchronizer synchronizer(0.04);
        for (int count = 0; count < 20; ++count) EXPECT_EQ(synchronizer.synchronizeAudio(1000, 1000, diff), 1000);
        // Only the 21st call acts. A difference of 0.05 adds 50 to 1000, and 0.5 would add 500 but
        // is held to 100; 0.01 is too small and 12 too large to act on.
        EXPECT_EQ(synchronizer.synchronizeAudio(1000, 1000, diff), expected) << diff;
        // An unknown difference clears the history, so the next call changes nothing again.
        synchronizer.synchronizeAudio(1000, 1000, kNoTime);
        EXPECT_EQ(synchronizer.synchronizeAudio(1000, 1000, diff), 1000);
    }
}

/// Plays an endless file of 25 pictures a second in simulated time.
struct Simulation {
    Simulation() { timeline.restart(0); }

    void Run(double seconds, const std::function<void()>& each_millisecond = {}) {
        for (const double end = now + seconds; now < end; now += 0.001) {
            if (each_millisecond) each_millisecond();
            if (now >= busy_until) Refresh();
        }
    }

    void Refresh() {
        Action action = Action::Drop;
        while (action == Action::Drop) {
            const FrameTime current{timeline.serial(), next * kPicture, kPicture};
            const FrameTime following{timeline.serial(), (next + 1) * kPicture, kPicture};
            action = timeline.videoRefresh(current, &following, now).action;
            // Show and Drop both use up the picture, so the one shown is next - 1.
            if (action != Action::Wait) ++next;
        }
        if (action != Action::Show) return;
        shown.push_back(next - 1);
        busy_until = now + 0.01;
    }

    PlaybackTimeline timeline;
    double now = 100;
    double busy_until = 0;
    int next = 0;
    std::vector<int> shown;
};

TEST(PlaybackTimeline, PicturesFollowASoundCardThatRunsFastOrSlow) {
    for (const double speed : {0.9, 1.0, 1.1}) {
        Simulation play;
        // The callback runs before Run's own Refresh and reads shown.back(), so one picture must
        // be there already.
        play.Refresh();
        double heard = 0;
        play.Run(20, [&] {
            play.timeline.soundPlayed(1, heard += 0.001 * speed, play.now);
            const double into_picture = heard - play.shown.back() * kPicture;
            ASSERT_GT(into_picture, -0.05) << speed;
            ASSERT_LT(into_picture, kPicture + 0.05) << speed;
        });
    }
}

TEST(PlaybackTimeline, GoesOnAtFullSpeedWhereTheSoundStops) {
    Simulation play;
    play.Refresh();
    double heard = 0;
    play.Run(4, [&] { play.timeline.soundPlayed(1, heard += 0.0009, play.now); });
    play.timeline.soundStopped(play.now);
    play.Run(2.02);
    // 4 s at 0.9 give 3.6, and 2.02 s at full speed lead to 5.62, which is picture 140 at 0.04 s
    // each.
    EXPECT_NEAR(play.timeline.position(play.now), 5.62, 0.01);
    EXPECT_NEAR(play.shown.back(), 140, 1);
    EXPECT_EQ(play.shown.size(), play.shown.back() + 1U);
}

TEST(PlaybackTimeline, DropsPicturesToCatchUpAfterAHoldUpButNotAfterAPause) {
    Simulation play;
    // The extra 0.02 stops in the middle of picture 25, so rounding in the summed milliseconds
    // cannot tip the result to a neighbour.
    play.Run(1.02);
    play.timeline.togglePause(play.now);
    play.Run(5);
    EXPECT_FALSE(play.timeline.isLate({1, 0, kPicture}, play.now));
    play.timeline.togglePause(play.now);
    play.Run(1);
    EXPECT_EQ(play.shown.back(), 50);
    EXPECT_EQ(play.shown.size(), 51U);

    play.now += 1;
    EXPECT_FALSE(play.timeline.isLate({1, 2.5, kPicture}, play.now)) << "a late picture is better than none";
    play.Refresh();
    EXPECT_TRUE(play.timeline.isLate({1, 2.5, kPicture}, play.now));
    play.Run(0.2);
    // 3.22 s lie in picture 80, so with fewer than 60 shown, many were dropped on the way.
    EXPECT_NEAR(play.shown.back(), 80, 1);
    EXPECT_LT(play.shown.size(), 60U);
}

TEST(PlaybackTimeline, AfterASeekIntoAGapTheRestOfItIsWaitedOutUnlessItIsABreak) {
    const std::pair<double, double> cases[] = {{4, 1}, {13, 0}};
    for (const auto& [resumption, wait] : cases) {
        Simulation play;
        play.timeline.restart(resumption - 1);
        play.Refresh();
        // Picture 0 is on show and the next one comes 4 or 13 s later. From position 3 the
        // remaining second is waited out; the 13 s step is skipped at once.
        play.next = static_cast<int>(std::lround(resumption / kPicture));
        play.Run(wait + 1.06);
        EXPECT_NEAR(play.shown.back(), (resumption + 1) / kPicture, 1) << resumption;
    }
}

TEST(PlaybackTimeline, TheLatestSeekWinsAndAFailedOneLeavesPlaybackWhereItWas) {
    Simulation play;
    play.Run(1.02);
    play.timeline.requestSeek(5);
    play.timeline.requestSeek(6);
    EXPECT_EQ(play.timeline.takeSeek(), 6);
    play.timeline.requestSeek(7);
    // This gives up the seek to 6, which was already taken. The request for 7 came later and stays
    // pending, so the position reads 7 while sound and followers stand still.
    play.timeline.abandonSeek();
    EXPECT_EQ(play.timeline.position(play.now), 7);
    EXPECT_TRUE(play.timeline.soundCue(play.now).silent);
    EXPECT_FALSE(play.timeline.moment(play.now).running) << "a follower would sound on at the old place";
    EXPECT_FALSE(play.timeline.finishPictures(1, play.now + 1));

    EXPECT_EQ(play.timeline.takeSeek(), 7);
    play.timeline.abandonSeek();
    EXPECT_EQ(play.timeline.takeSeek(), std::nullopt);
    play.Run(1);
    EXPECT_EQ(play.shown.back(), 50);
}

}  // namespace
}  // namespace ZEL::Test

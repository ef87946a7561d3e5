/*
 * Checks the arithmetic of output timing with made-up stamps, so no test here sleeps or reads a
 * clock. Tables of cases go through the output rate, the rate limit and the live timeline, and the
 * last test checks how the bit rate of a push is chosen.
 */
#include <gtest/gtest.h>

#include "dirododiz/display/zel_texture_pool.h"
#include "dirododiz/outputs/zel_output_timing.h"
#include "dirododiz/outputs/zel_push_output.h"

namespace ZEL {
namespace {

using namespace std::chrono_literals;

TEST(OutputTiming, TheOutputRateIsTheLowerOneAndStaysExact) {
    // A limit of 0 means none, and a stream rate of 0/0 means unknown. 30 is above 30000/1001, so
    // the exact fraction stays, while 29 is below it and wins. With neither known the rate is 50.
    const struct {
        uint32_t limit;
        AVRational stream;
        AVRational expected;
    } cases[] = {
        {0, {30000, 1001}, {30000, 1001}},
        {30, {30000, 1001}, {30000, 1001}},
        {29, {30000, 1001}, {29, 1}},
        {50, {60, 1}, {50, 1}},
        {0xFFFFFFFF, {25, 1}, {25, 1}},
        {15, {0, 0}, {15, 1}},
        {0, {0, 0}, {50, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(av_cmp_q(OutputFrameRate(c.limit, c.stream), c.expected), 0) << c.limit << " of " << c.stream.num;
    }
}

TEST(OutputTiming, ALimitIsReachedButNotExceededDespiteJitter) {
    const struct {
        int input;
        uint32_t limit;
    } cases[] = {{50, 25}, {30, 25}, {25, 25}, {60, 50}, {25, 1}};
    constexpr int kSeconds = 20;
    for (const auto& c : cases) {
        FrameRateLimit limit;
        int admitted = 0;
        for (int i = 0; i < c.input * kSeconds; ++i) {
            // `i % 3 - 1` runs through -1, 0 and 1, so stamps are off by up to 3 ms either way but
            // still rise. From 30 to 25, 600 pictures go in and about 500 must be admitted.
            admitted += limit.Admit(i * Microseconds(1s) / c.input + (i % 3 - 1) * 3ms, c.limit);
        }
        EXPECT_NEAR(admitted, c.limit * kSeconds, 1) << c.input << " to " << c.limit;
    }
}

TEST(OutputTiming, ALimitGoesOnAfterAJumpWithoutABurst) {
    FrameRateLimit limit;
    // One limiter sees a jump forward and then one back. Each run is 50 pictures in one second, of
    // which a limit of 10 admits about 10.
    for (const Microseconds start : {100s, 200s, 0s}) {
        int admitted = 0;
        for (int i = 0; i < 50; ++i) admitted += limit.Admit(start + i * 20ms, 10);
        EXPECT_NEAR(admitted, 10, 1) << start.count();
    }
}

TEST(OutputTiming, TheTimelineFollowsTheClockOnlyWhereStampsCannotBeRight) {
    // Normally the stamp's own step counts: 40 ms for the late picture, though 90 ms passed. The
    // interrupted screen moves its stamp by 11 us in 2000 ms, so the clock's step is used: 7080 +
    // 2000 = 9080. On the way back the stamp leaps by 2220 ms in 40 ms, which gives 9130 + 40 =
    // 9170.
    const struct {
        const char* what;
        Microseconds stamp, arrival, expected;
    } pictures[] = {
        {"the first", 7000ms, 0ms, 7000ms},
        {"late", 7040ms, 90ms, 7040ms},
        {"in a burst", 7080ms, 91ms, 7080ms},
        {"the interrupted screen", 7080ms + 11us, 2091ms, 9080ms},
        {"and again", 7080ms + 22us, 2141ms, 9130ms},
        {"back, stamped as if it had never gone", 9300ms, 2181ms, 9170ms},
        {"a true gap", 12300ms, 5181ms, 12170ms},
        {"a new start", 0ms, 5221ms, 12210ms},
        {"and on", 40ms, 5225ms, 12250ms},
    };
    LiveTimeline timeline;
    for (const auto& p : pictures) EXPECT_EQ(timeline.Place(p.stamp, p.arrival).count(), p.expected.count()) << p.what;
}

TEST(PushParameter, LiveTakesTheHostsBitRateOrElseTheInputsAndPlaybackItsOwn) {
    // Zero and negative rates from the host fall back to the input's 700. Playback ignores both.
    OutputSource source{.pool = std::make_shared<TexturePool>(), .major = {.bit_rate = 700}};
    EXPECT_EQ(PushParameter(source, 900, 0).bit_rate, 900);
    EXPECT_EQ(PushParameter(source, 1, 0).bit_rate, 1);
    EXPECT_EQ(PushParameter(source, 0, 0).bit_rate, 700);
    EXPECT_EQ(PushParameter(source, -1, 0).bit_rate, 700);
    source.kind = OutputSource::Kind::Playback;
    EXPECT_EQ(PushParameter(source, 900, 0).bit_rate, 5'000'000);
}

}  // namespace
}  // namespace ZEL

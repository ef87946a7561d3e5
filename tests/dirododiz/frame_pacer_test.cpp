#include <string>

#include <gtest/gtest.h>

#include "dirododiz/pipeline/zel_decode_backlog.h"
#include "dirododiz/pipeline/zel_frame_pacer.h"

namespace ZEL {
namespace {

using std::chrono::milliseconds;

/// Eight packets, about 20 ms apart, of which the second is slow, or all are: '#' for each picture shown and '.' for
/// each one skipped.
std::string Shown(FramePacer pacer, uint32_t limit, int slow_ms, bool all_slow = false) {
    std::string shown;
    for (int packet = 0; packet < 8; ++packet) {
        pacer.BeginPacket(FramePacer::Time(milliseconds(20 * packet - packet % 3)), limit);
        shown += pacer.TakeSkip() ? '.' : '#';
        pacer.EndPacket(milliseconds(packet == 1 || all_slow ? slow_ms : 1));
    }
    return shown;
}

TEST(FramePacer, SkipsPicturesAboveTheLimitAndAfterASlowPacket) {
    const struct {
        FramePacer pacer;
        uint32_t limit;
        int slow_ms;
        const char* expected;
    } cases[] = {
        {FramePacer::ForMajor({50, 1}), 25, 1, "#.#.#.#."}, {FramePacer::ForMajor({50, 1}), 10, 1, "#...#..."},
        {FramePacer::ForMajor({50, 1}), 50, 1, "########"}, {FramePacer::ForMajor({50, 1}), UINT32_MAX, 1, "########"},
        {FramePacer::ForMajor({60, 1}), 0, 40, "########"}, {FramePacer::ForMajor({25, 1}), 0, 80, "##...###"},
        {FramePacer::ForMajor({0, 0}), 0, 74, "##.....#"},  {FramePacer::ForMajor({90000, 1}), 0, 80, "##......"},
        {FramePacer::ForSub({25, 1}), 0, 400, "##.#####"},  {FramePacer::ForSub({5, 1}), 0, 200, "########"},
        {FramePacer::ForSub({1, 2}), 0, 80, "##.#####"},    {FramePacer(), 0, 4000, "########"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.pacer, c.limit, c.slow_ms), c.expected) << &c - cases;
    EXPECT_EQ(Shown(FramePacer::ForMajor({25, 1}), 0, 80, true), "#...#...");
}

TEST(DecodeBacklog, JumpsToAKeyFrameOnlyWhenItHasFallenBehindAndSaysSo) {
    DecodeBacklog backlog;
    const auto push = [&](int arrival_ms, bool key) {
        const Packet packet = Packet::Allocate();
        packet->pts = arrival_ms;
        packet->flags = key ? AV_PKT_FLAG_KEY : 0;
        return backlog.Push(packet, DecodeBacklog::Time(std::chrono::milliseconds(arrival_ms)));
    };
    EXPECT_EQ(push(0, true) + push(40, false) + push(400, true) + push(900, false), 0);
    const Packet first = backlog.Take();
    EXPECT_EQ(first->pts, 0);
    EXPECT_FALSE(first.FollowsGap());
    EXPECT_EQ(push(940, true), 3);
    const Packet jumped_to = backlog.Take();
    EXPECT_EQ(jumped_to->pts, 940);
    EXPECT_TRUE(jumped_to.FollowsGap());
    EXPECT_TRUE(backlog.Empty());
}

}  // namespace
}  // namespace ZEL

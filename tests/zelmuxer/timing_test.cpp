#include <gmock/gmock.h>

#include "zelcommon/zel_outage_log.h"
#include "zelmuxer/zel_muxer_timing.h"
#include "zelmuxer/zel_packet_queue.h"

namespace ZEL::Muxer {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using Times = std::vector<int64_t>;

constexpr int64_t kNone = AV_NOPTS_VALUE;

/// The repaired presentation and decoding times.
std::pair<Times, Times> Repaired(StampRepair repair, const Times& pts, const Times& dts) {
    std::vector<AVPacket> packets;
    for (size_t i = 0; i < pts.size(); ++i) packets.push_back({.pts = pts[i], .dts = dts[i]});
    std::pair<Times, Times> result;
    for (const AVPacket& packet : packets) {
        const Stamps stamps = repair.Repair(packet, &packet == &packets.back() ? nullptr : &packet + 1);
        result.first.push_back(stamps.pts);
        result.second.push_back(stamps.dts);
    }
    return result;
}

TEST(StampRepair, MakesTimesRiseAndKeepsWhatIsSound) {
    const struct {
        const char* name;
        Times given, written;
    } cases[] = {
        {"gap", {10, 11, 20, 21}, {10, 11, 20, 21}},
        {"stray", {10, 11, 15, 12, 13}, {10, 11, 12, 13, 14}},
        {"stray behind", {100, 101, 5, 103, 104, 110}, {100, 101, 102, 103, 104, 110}},
        {"stray first", {900, 11, 12}, {10, 11, 12}},
        {"repeat", {10, 10, 11, 12}, {10, 11, 12, 13}},
        {"jitter adds no delay", {10, 10, 12, 12, 14}, {10, 11, 12, 13, 14}},
        {"new start", {100, 101, 0, 1, 5}, {100, 101, 102, 103, 107}},
        {"all zero", {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
        {"missing", {kNone, 11, kNone, 13}, {10, 11, 12, 13}},
        {"extreme", {INT64_MAX, INT64_MAX, -INT64_MAX}, {INT64_MAX, INT64_MAX, INT64_MAX}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Repaired({1, 0}, test.given, test.given), std::pair(test.written, test.written)) << test.name;
    }
}

TEST(StampRepair, KeepsReorderedPicturesInPlace) {
    const std::pair<Times, Times> written{{0, 30, 10, 20, 40, 60, 50}, {-20, -10, 0, 10, 20, 30, 40}};
    EXPECT_EQ(Repaired({10, 2}, written.first, {kNone, kNone, 0, 10, 20, 30, 40}), written);
    EXPECT_EQ(Repaired({10, 2}, {0, 30, 10, 20, -60, -40, -50}, {-20, -10, 0, 10, -80, -70, -60}), written);
    EXPECT_EQ(Repaired({10, 2}, {0, 30, -60, -40}, {-20, -10, -80, -70}).first, (Times{0, 30, 40, 60}));
}

TEST(StampRepair, OneDamagedStampOfAReorderedStreamLeavesNoGap) {
    EXPECT_EQ(Repaired({10, 2}, {20, 30, 40, 50}, {0, 10, -90'000, 30}).first, (Times{20, 30, 40, 50}));
    EXPECT_LT(Repaired({10, 2}, {520, 90'000, 540, 20, 30}, {500, 510, 520, 0, 10}).second.back(), 1000)
        << "not even at the next new start";
}

TEST(Pacer, HoldsPacketsToTheirTimeAndStartsAnewAfterAJump) {
    const Pacer::Clock::time_point start(1h);
    Pacer pacer;
    EXPECT_EQ(pacer.Lead(500s, start), 0s);
    EXPECT_EQ(pacer.Lead(501s, start + 100ms), 900ms);
    EXPECT_EQ(pacer.Lead(502s, start + 2500ms), 0s);
    EXPECT_EQ(pacer.Lead(503s, start + 2500ms), 500ms) << "a short delay is made up for";
    EXPECT_EQ(pacer.Lead(600s, start + 3s), 0s);
    EXPECT_EQ(pacer.Lead(601s, start + 3s), 1s);
    EXPECT_EQ(pacer.Lead(602s, start + 60s), 0s);
    EXPECT_EQ(pacer.Lead(603s, start + 60s), 1s) << "a pause is not";
}

/// What is left in a live queue for ten packets after `count` have been pushed.
Times LeftOf(int count, int gop) {
    PacketQueue queue(true, 10);
    for (int number = 0; number < count; ++number) {
        const uint8_t byte = 0;
        const Packet packet = Packet::FromBytes({&byte, 1});
        packet->pts = number;
        packet->flags = number % gop == 0 ? AV_PKT_FLAG_KEY : 0;
        queue.Push(packet);
    }
    queue.Finish();
    Times left;
    while (const Packet packet = queue.Pop()) left.push_back(packet->pts);
    return left;
}

TEST(PacketQueue, DropsALiveBacklogUpToAKeyFrame) {
    EXPECT_THAT(LeftOf(11, 4), ElementsAre(4, 5, 6, 7, 8, 9, 10));
    EXPECT_THAT(LeftOf(17, 15), ElementsAre(15, 16));
    EXPECT_THAT(LeftOf(262, 1000), ElementsAre(260, 261)) << "it does not wait for ever";
}

TEST(OutageLog, SaysAtMostOnceAMinuteThatAnOutputIsStillAway) {
    const OutageLog::Clock::time_point began{};
    const struct {
        std::chrono::seconds outage;
        std::vector<int> reported_attempts;  ///< In the lines while away.
    } cases[] = {{1s, {}}, {59s, {}}, {61s, {1200}}, {150s, {1200, 2400}}};
    for (const auto& [outage, reported_attempts] : cases) {
        SCOPED_TRACE(outage.count());
        OutageLog log("rtmp://user:secret@127.0.0.1/live/out", began);
        std::vector<std::string> lines;
        int attempts = 0;
        for (auto now = began + 50ms; now <= began + outage; now += 50ms, ++attempts) {
            if (const auto line = log.Failed(now, "Connection refused")) lines.push_back(*line);
        }
        ASSERT_EQ(lines.size(), reported_attempts.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_THAT(lines[i], testing::HasSubstr(std::to_string(reported_attempts[i]) + " attempts"));
            EXPECT_THAT(lines[i], testing::HasSubstr("Connection refused"));
            EXPECT_THAT(lines[i], testing::Not(testing::HasSubstr("secret")));
        }
        EXPECT_THAT(log.Back(), testing::HasSubstr("after " + std::to_string(attempts) + " failed"));
    }
}

TEST(OutageLog, CountsTheMinuteFromItsLastLine) {
    const OutageLog::Clock::time_point began{};
    OutageLog log("udp://127.0.0.1:7000", began, 10s);
    EXPECT_FALSE(log.Failed(began + 9s, "refused"));
    // An attempt that hung for long makes one line late, and the next a whole interval after it.
    EXPECT_TRUE(log.Failed(began + 25s, "timed out"));
    EXPECT_FALSE(log.Failed(began + 34s, "refused"));
    EXPECT_TRUE(log.Failed(began + 35s, "refused"));
}

}  // namespace
}  // namespace ZEL::Muxer

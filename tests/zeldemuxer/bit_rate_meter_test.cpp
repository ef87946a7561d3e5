#include <gmock/gmock.h>

#include "zeldemuxer/zel_bit_rate_meter.h"

namespace ZEL::Demuxer {
namespace {

using namespace std::chrono_literals;
using Microseconds = BitRateMeter::Microseconds;

/// Packets of 25 frames a second from `start`: `key_bytes` for every 25th, `bytes` for the rest.
void Feed(BitRateMeter& meter, Microseconds start, int frames, size_t bytes, size_t key_bytes) {
    for (int i = 0; i < frames; ++i) meter.Add(start + i * 40ms, i % 25 == 0 ? key_bytes : bytes);
}

TEST(BitRateMeter, GivesTheRateOfTheLastSecondsOnceTheyHaveCome) {
    const struct {
        const char* name;
        int frames;
        size_t bytes, key_bytes;
        std::optional<int64_t> rate;
    } cases[] = {
        {"a second", 26, 40'000, 40'000, std::nullopt},
        {"short of the window", 100, 40'000, 40'000, std::nullopt},
        {"even", 101, 40'000, 40'000, 8'000'000},
        {"with key frames", 101, 30'000, 280'000, 8'000'000},
        {"longer than the window", 500, 40'000, 40'000, 8'000'000},
    };
    for (const auto& [name, frames, bytes, key_bytes, rate] : cases) {
        SCOPED_TRACE(name);
        BitRateMeter meter;
        Feed(meter, 10s, frames, bytes, key_bytes);
        EXPECT_EQ(meter.Rate(), rate);
    }
}

TEST(BitRateMeter, FollowsAChangeOfRateAndStartsAnewAfterAJump) {
    BitRateMeter meter;
    Feed(meter, 0s, 250, 10'000, 10'000);
    Feed(meter, 10s, 250, 40'000, 40'000);
    EXPECT_EQ(meter.Rate(), 8'000'000);

    // A re-opened input begins again at its time 0; what came before says nothing of the new rate.
    Feed(meter, 0s, 20, 10'000, 10'000);
    EXPECT_EQ(meter.Rate(), std::nullopt);
    Feed(meter, 800ms, 90, 10'000, 10'000);
    EXPECT_EQ(meter.Rate(), 2'000'000);
    Feed(meter, 1h, 20, 10'000, 10'000);
    EXPECT_EQ(meter.Rate(), std::nullopt);
}

}  // namespace
}  // namespace ZEL::Demuxer

#include <gmock/gmock.h>

#include "zelmuxer/zel_muxer_video_webrtc.h"

namespace ZEL::Muxer {
namespace {

TEST(RtpClock, AlwaysAdvances) {
    const std::pair<std::vector<int64_t>, std::vector<uint32_t>> cases[] = {
        {{100, 101, 105}, {3600, 7200, 18000}},
        {{7, 7, 7, 7}, {3600, 7200, 10800, 14400}},
        {{0, 10, 2, AV_NOPTS_VALUE}, {3600, 36000, 39600, 43200}},
        {{0, 1'193'047}, {3600, 1904}},  // The 32 bits wrap.
    };
    for (const auto& [times, expected] : cases) {
        RtpClock clock({1, 25}, {25, 1});
        std::vector<uint32_t> stamps;
        for (const int64_t time : times) stamps.push_back(clock.Stamp(time));
        EXPECT_EQ(stamps, expected);
    }
}

}  // namespace
}  // namespace ZEL::Muxer

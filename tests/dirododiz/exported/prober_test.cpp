#include <future>
#include <optional>

#include <gmock/gmock.h>

#include <zel/prober.h>

#include "support/clip.h"
#include "support/peers.h"
#include "support/process.h"
#include "support/wait.h"

namespace ZEL::Test {
namespace {

TEST(Prober, TellsDurationAndBitRateOrTheirDefaults) {
    const std::unique_ptr<VProber> file(VProber::CreateInstance(MakeClip("clip.mp4", {.frames = 98}).c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetDuration(), 3);
    EXPECT_EQ(file->GetBitrate(),
              std::stoll(Shell("ffprobe -v error -show_entries format=bit_rate -of csv=p=0 clip.mp4")));

    const std::unique_ptr<VProber> bare(VProber::CreateInstance(MakeClip("clip.h264").c_str()));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetDuration(), 0);
    EXPECT_EQ(bare->GetBitrate(), 2500000);

    EXPECT_EQ(VProber::CreateInstance(nullptr), nullptr);
}

TEST(Prober, WaitsForAUdpStreamThatBeginsWithNoise) {
    std::optional<UdpSender> sender;
    std::future<VProber*> probed;
    {
        const UdpNoise noise;
        probed = std::async(std::launch::async, [] { return VProber::CreateInstance("udp://127.0.0.1:5000"); });
        ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
        // It has passed over noise before the stream comes.
        ASSERT_EQ(probed.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
    }
    sender.emplace(MakeClip("clip.ts", {.frames = 100}));
    const std::unique_ptr<VProber> udp(probed.get());
    ASSERT_TRUE(udp);
    EXPECT_EQ(udp->GetDuration(), 0);
    EXPECT_GT(udp->GetBitrate(), 0);
}

}  // namespace
}  // namespace ZEL::Test

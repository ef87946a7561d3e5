#include <gmock/gmock.h>

#include <zel/prober.h>

#include "support/clip.h"
#include "support/process.h"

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

}  // namespace
}  // namespace ZEL::Test

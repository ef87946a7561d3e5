#include <filesystem>

#include <gtest/gtest.h>

#include "dirododiz/zel_direct_forwarding_pipeline.h"
#include "dirododiz/zel_player_outputs.h"
#include "support/demuxed_clip.h"
#include "support/recorded.h"

namespace ZEL::Test {
namespace {

/// A stream that states no frame rate.
class Forwarding : public testing::Test {
protected:
    LogCapture log;
    Reports opened;
    const DemuxedClip clip{MakeClip("in.ts", {.frames = 11})};
    const Demuxer::StreamParameters stream{.time_base = clip.time_base, .codec = CopyCodecParameters(*clip.codec)};
};

TEST_F(Forwarding, PacketsWithoutTimesGoAtTheUsualRateOfTheirSource) {
    const auto rate_of = [](const char* file) {
        const auto pictures = ReadClip(file);
        return 10 / (pictures.at(10).seconds - pictures.at(0).seconds);
    };
    for (const auto kind : {OutputSource::Kind::Live, OutputSource::Kind::Playback}) {
        const OutputSource source{.kind = kind, .major_url = "a", .sub_url = "b", .major = stream, .sub = stream};
        PlayerOutputs outputs([&] { return source; });
        const size_t before = opened.Size();
        outputs.SetForwardingUrls("major.ts", "sub.ts");
        outputs.DirectForwardingSwitch(true, false, 0, {.major = opened.Sink(), .sub = opened.Sink()});
        ASSERT_TRUE(opened.WaitFor("Ok", before + 2));
        for (const Packet& packet : clip.packets) {
            packet->pts = packet->dts = 0;
            outputs.PushMajorPacket(packet);
            outputs.PushSubPacket(packet);
        }
        outputs.Close();

        EXPECT_NEAR(rate_of("major.ts"), kind == OutputSource::Kind::Live ? 50 : 30, 0.1);
        EXPECT_NEAR(rate_of("sub.ts"), 25, 0.1);
    }
}

TEST_F(Forwarding, AFrameOutputModeSeeksNoAdapterAndOpensNoOutput) {
    Event asked;
    const auto describe = [&] {
        asked.Set();
        return stream;
    };
    DirectForwardingPipeline pipeline(
        {.frame_output_mode = 1, .major = {.in_url = "a", .out_url = "out.ts", .stream = describe}});
    pipeline.Start();
    ASSERT_TRUE(asked.WaitFor(kPatience));
    pipeline.Stop();
    EXPECT_FALSE(std::filesystem::exists("out.ts"));
    EXPECT_EQ(log.Count("nvidia gpu"), 0u);
}

}  // namespace
}  // namespace ZEL::Test

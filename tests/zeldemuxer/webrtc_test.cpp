#include <future>

#include <gmock/gmock.h>

#include "support/clip.h"
#include "support/wait.h"
#include "support/webrtc_server.h"
#include "zeldemuxer/zel_demuxer.h"
#include "zeldemuxer/zel_demuxer_rtc.h"

namespace ZEL::Demuxer {
namespace {

using namespace std::chrono_literals;
using namespace ZEL::Test;

TEST(FrameClock, StandsStillForASecondAndThenStepsAtThirtyOrFiftyFrames) {
    for (const auto& [rate, hundred_steps] : {std::pair{25, 3333}, {38, 3333}, {60, 2000}}) {
        FrameClock clock;
        std::vector<int64_t> stamps;
        for (int count = 0; count < 300; ++count) {
            stamps.push_back(clock.Stamp(FrameClock::Clock::time_point(count * 1000'000us / rate)));
        }
        EXPECT_EQ(stamps[rate - 1], 0) << rate;
        EXPECT_NEAR(stamps[299] - stamps[199], hundred_steps, 1) << rate;
    }
}

TEST(WebRtcInput, HandsOverEachPictureWithoutWaitingForTheNext) {
    const WebRtcServer server;
    const auto demuxer = VDemuxer::CreateInstance(server.Url("pausing"), {});
    demuxer->EnableOutput();
    demuxer->Initialize();

    const StreamParameters stream = demuxer->GetParameters();
    EXPECT_EQ(std::tuple(stream.width, stream.height, stream.duration, stream.time_base.den),
              std::tuple(640, 360, -1, 1000));

    // The stream pauses after a few small pictures, the last of which has the number 49.
    const CodecContext decoder = demuxer->GetAVCodecContext();
    ASSERT_EQ(avcodec_open2(decoder.get(), nullptr, nullptr), 0);
    const Frame frame = Frame::Allocate();
    EXPECT_TRUE(WaitUntil([&] {
        const Packet packet = demuxer->GetLatestPacket(100ms);
        return packet && avcodec_send_packet(decoder.get(), packet.Get()) == 0 &&
               avcodec_receive_frame(decoder.get(), frame.Get()) == 0 && ReadNumber(*frame.Get()) == 49;
    }));
}

TEST(WebRtcInput, CanBeStoppedAtAnyMomentOfOpening) {
    const WebRtcServer server;
    for (const auto delay : {0ms, 5ms, 20ms, 50ms, 100ms, 200ms, 1000ms}) {
        const auto demuxer = VDemuxer::CreateInstance(server.Url("mute"), {});
        auto opening = std::async(std::launch::async, [&] { demuxer->Initialize(); });
        opening.wait_for(delay);
        demuxer->Stop();
        EXPECT_THAT([&] { opening.get(); }, testing::ThrowsMessage<std::system_error>("manual interrupted"));
    }
}

}  // namespace
}  // namespace ZEL::Demuxer

/*
 * Checks how RTP times become packet time stamps, and how an input from a WebRTC test server
 * delivers and stops. The first test needs no server: it feeds sizes and times into the stamping
 * class and compares the results. The others connect a demuxer to a named stream, one to decode up
 * to its last picture, the other to interrupt an `Initialize` that runs on a second thread.
 */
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

TEST(PictureTimes, StampsEachPacketWithTheRtpTimeOfThePictureThatItEnds) {
    // Adding 9000 wraps to 4499, yet the difference modulo 2^32 is still 9000 ticks, or 100 ms at
    // 90 a millisecond.
    constexpr uint32_t kNearWrap = 0xFFFF'FFFF - 4500;
    const struct {
        const char* name;
        std::vector<std::pair<int, uint32_t>> received;  ///< Sizes with their delimiter, and RTP times.
        std::vector<int> packets;                        ///< Sizes as the raw demuxer cuts them.
        // Milliseconds since the first packet's time, chosen by where a packet ends in the
        // received bytes. In "two in one" the first packet ends at byte 26, within the second 16
        // received, so 1800 becomes the zero; the next ends at 42, within the third, and gets
        // (3600 - 1800) / 90 = 20.
        std::vector<int64_t> stamps;
    } cases[] = {
        // The first picture has no delimiter before it, the others bring the one that the picture before ended with.
        {"one by one", {{106, 1000}, {56, 4000}, {36, 10000}}, {100, 56, 36, 6}, {0, 33, 100, 100}},
        {"across a wrap", {{16, kNearWrap}, {16, kNearWrap + 9000}}, {10, 16}, {0, 100}},
        {"late from the jitter buffer", {{16, 9000}, {16, 18000}, {16, 13500}}, {10, 16, 16}, {0, 100, 50}},
        {"cut in two", {{106, 0}, {106, 2700}}, {60, 40, 50, 56}, {0, 0, 30, 30}},
        {"two in one", {{16, 0}, {16, 1800}, {16, 3600}}, {26, 16}, {0, 20}},
    };
    for (const auto& c : cases) {
        Demuxer::PictureTimes times;
        for (const auto& [size, rtp_time] : c.received) times.Receive(size, rtp_time);
        std::vector<int64_t> stamps;
        for (const int size : c.packets) stamps.push_back(times.Stamp(size));
        EXPECT_EQ(stamps, c.stamps) << c.name;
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
    // Nothing follows picture 49 during the pause, so an input that waited for a successor would
    // not hand it over.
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
        // `get` rethrows here what `Initialize` threw on its thread; an opening that returned
        // normally would fail the test.
        EXPECT_THAT([&] { opening.get(); }, testing::ThrowsMessage<std::system_error>("manual interrupted"));
    }
}

}  // namespace
}  // namespace ZEL::Demuxer

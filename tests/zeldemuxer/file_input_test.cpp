#include <zel/prober.h>

#include "receiver.h"
#include "support/files.h"
#include "support/process.h"
#include "zelcommon/zel_exception.h"

namespace ZEL::Test {
namespace {

using Demuxer::DemuxerManager;
using Demuxer::ProtocolClass;

TEST(InputUrl, Classes) {
    const std::pair<const char*, ProtocolClass> cases[] = {
        {"udp://224.0.1.0:1", ProtocolClass::UdpMulticast},
        {"udp://239.255.255.255:5000", ProtocolClass::UdpMulticast},
        {"udp://224.0.0.251:5353", ProtocolClass::UdpUnicast},
        {"udp://240.0.0.0:5000", ProtocolClass::UdpUnicast},
        {"udp://camera:5000?fifo_size=100", ProtocolClass::UdpUnicast},
        {"rtmp://host/live/a", ProtocolClass::Rtmp},
        {"rtsp://host/a", ProtocolClass::Rtsp},
        {"webrtc://host/live/a", ProtocolClass::WebRtc},
        {"webrtcs://host/live/a", ProtocolClass::WebRtc},
        {"http://host/a.ts", ProtocolClass::File},
        {"flights/rtsp://a.ts", ProtocolClass::File},
    };
    for (const auto& test : cases) EXPECT_EQ(Demuxer::ClassifyUrl(test.first), test.second) << test.first;
}

TEST(FileInput, DescribesItsStreamFromStartOnAndStillAfterStop) {
    const auto manager = DemuxerManager::CreateInstance({.url = MakeClip("clip.ts", {.frames = 70})});
    EXPECT_EQ(manager->GetDuration(), -1);
    EXPECT_FALSE(manager->GetAVCodecContext());

    manager->Start();
    EXPECT_NE(manager->GetAVCodecContext(), manager->GetAVCodecContext());
    manager->Stop();
    EXPECT_FALSE(manager->GetLatestPacket());
    EXPECT_FALSE(manager->IsEndOfInput());
    EXPECT_EQ(manager->GetDuration(), 2);
    EXPECT_EQ(av_cmp_q(manager->GetTimeBase(), {1, 90000}), 0);
    EXPECT_EQ(manager->GetBitrate(),
              std::stoll(Shell("ffprobe -v error -show_entries format=bit_rate -of csv=p=0 clip.ts")));
}

TEST(FileInput, ReadsBetweenTwoPercentages) {
    const auto clip = MakeClip("clip.mp4", {.frames = 250, .sound_seconds = 10, .sound_first = true});
    const struct {
        int64_t start, end;
        int first, last;
    } cases[] = {{-1, -1, 0, 249}, {-1, 20, 0, 50}, {40, 80, 100, 200}, {40, 40, 100, 249}, {101, 101, 0, 249}};
    for (const auto& test : cases) {
        const Receiver receiver({.url = clip, .start_position = test.start, .end_position = test.end});
        ASSERT_TRUE(WaitUntil([&] { return receiver.ended.load(); }));
        EXPECT_EQ(receiver.PictureNumbers(), Numbers(test.first, test.last + 1)) << test.start << " to " << test.end;
        EXPECT_FALSE(receiver.manager->GetLatestPacket());
    }
}

TEST(BadInput, IsRefusedByTheManagerAndTheProber) {
    LogCapture log;
    WriteFile("empty.ts", "");
    WriteFile("garbage.mp4", std::string(100000, '\x5A'));
    Shell("ffmpeg -v error -f lavfi -i sine=duration=1 sound.m4a");
    // H.264 under a tag that names no codec: the picture size is known, the decoder is not.
    Shell("ffmpeg -v error -i " + MakeClip("clip.mp4") + " -c copy -tag:v ZZZZ -strict unofficial unknown.mov");
    const struct {
        const char* url;
        ErrorCode code;
        const char* text;
    } cases[] = {
        {"", ErrorCode::InvalidParamError, "input url must not empty!"},
        {"udp://239.1.1.1", ErrorCode::InvalidParamError, "url invalid"},
        {"missing%s%n.ts", ErrorCode::AVFormatError,
         "VDemuxer: Open file missing%s%n.ts failed, error description: No such file or directory"},
        {"empty.ts", ErrorCode::AVFormatError, "VDemuxer: Open file empty.ts failed"},
        {"garbage.mp4", ErrorCode::AVFormatError, "VDemuxer: Open file garbage.mp4 failed"},
        {"sound.m4a", ErrorCode::AVFormatError, "VDemuxer: Cannot find video stream, error description: "},
        {"unknown.mov", ErrorCode::AVFormatError,
         "VDemuxer: Cannot find video stream, error description: Decoder not found"},
        {"rtsp://pilot:secret@127.0.0.1:1/a", ErrorCode::AVFormatError,
         "VDemuxer: Open file rtsp://pilot:***@127.0.0.1:1/a failed"},
    };
    for (const auto& test : cases) {
        try {
            DemuxerManager::CreateInstance({.url = test.url})->Start();
            ADD_FAILURE() << test.url << " opened";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Code(), test.code) << test.url;
            EXPECT_THAT(error.what(), testing::StartsWith(test.text));
        }
        EXPECT_EQ(VProber::CreateInstance(test.url), nullptr) << test.url;
    }
    EXPECT_EQ(log.Count("secret"), 0u);
}

}  // namespace
}  // namespace ZEL::Test

#include "receiver.h"
#include "support/files.h"
#include "support/peers.h"
#include "zelcommon/zel_outage_log.h"

namespace ZEL::Test {
namespace {

using namespace std::literals;
using Demuxer::RtspTransport;

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

/// Lines that sum up an input's failed attempts, at this interval while it lives instead of a minute.
class OutageInterval {
public:
    explicit OutageInterval(std::chrono::milliseconds interval) { OutageLog::SetInterval(interval); }
    ~OutageInterval() { OutageLog::SetInterval(std::chrono::minutes(1)); }
};

/// Drops one in so many of the datagrams to this machine that match, for as long as it lives.
class LossyLink {
public:
    LossyLink(const std::string& match, int one_in) {
        Shell(
            "nft 'add table ip radio; add chain ip radio in { type filter hook input priority 0; }; add rule ip radio "
            "in " +
            match + " numgen inc mod " + std::to_string(one_in) + " == 0 drop'");
    }
    ~LossyLink() { Shell("nft delete table ip radio"); }
};

bool IsConnectedTo(int port) {
    return !Shell("ss -Htn state established dport = :" + std::to_string(port)).empty();
}

struct Source {
    const char* name;
    std::string scheme;
    AVCodecID codec = AV_CODEC_ID_H264;
    RtspTransport transport = RtspTransport::Tcp;
    int b_frames = 0;
    bool loses_nothing = false;  ///< The link says so, and its H.264 pictures are decoded on several threads.
};

class EverySource : public testing::TestWithParam<Source> {
protected:
    std::string Serve(const std::string& clip) {
        const std::string& scheme = GetParam().scheme;
        if (GetParam().transport == RtspTransport::UdpMulticast) return _Remote.emplace(clip).Url();
        if (scheme == "udp") return _Udp.emplace(clip).Url();
        if (scheme == "rtsp") return _Rtsp.emplace(clip).Url();
        if (scheme == "rtsp-relay") return _Relay.emplace(clip).Url();
        if (scheme == "rtmp") return _Rtmp.emplace(clip).Url();
        if (scheme == "http") return _Http.emplace().Url(clip);
        return clip;
    }

private:
    std::optional<UdpSender> _Udp;
    std::optional<RtspServer> _Rtsp;
    std::optional<RelayedRtspServer> _Relay;
    std::optional<RemoteRtspServer> _Remote;
    std::optional<RtmpServer> _Rtmp;
    std::optional<HttpServer> _Http;
};

TEST_P(EverySource, GivesEachPictureItsOwnMetadata) {
    const Source& source = GetParam();
    const auto clip = MakeClip("clip.mp4", {.codec = source.codec, .frames = 100, .b_frames = source.b_frames});
    Receiver receiver({.url = Serve(clip), .rtsp_transport = source.transport});
    ASSERT_TRUE(receiver.pictures.WaitForSize(60));
    receiver.Stop();

    // A live stream is joined between two key frames.
    const auto pictures = receiver.pictures.All();
    for (size_t index = 15; index < 60; ++index) {
        EXPECT_EQ(pictures[index].number, (pictures[index - 1].number + 1) % 100);
        EXPECT_EQ(pictures[index].metadata_number, pictures[index].number);
    }
    EXPECT_EQ(receiver.manager->GetWidth(), 320);
    EXPECT_EQ(receiver.manager->GetHeight(), 180);
    EXPECT_NEAR(av_q2d(receiver.manager->GetFrameRate()), 25, 0.5);
    EXPECT_EQ(receiver.manager->GetParameters().loses_nothing, source.loses_nothing);
}

INSTANTIATE_TEST_SUITE_P(
    Input, EverySource,
    testing::Values(Source{"FileH264", "file"}, Source{"FileHevc", "file", AV_CODEC_ID_HEVC},
                    Source{"HttpH264", "http"}, Source{"HttpHevc", "http", AV_CODEC_ID_HEVC}, Source{"UdpH264", "udp"},
                    Source{"UdpHevc", "udp", AV_CODEC_ID_HEVC},
                    Source{.name = "UdpReordered", .scheme = "udp", .b_frames = 2},
                    Source{.name = "RtspTcpH264", .scheme = "rtsp", .loses_nothing = true},
                    Source{.name = "RtspTcpHevc", .scheme = "rtsp", .codec = AV_CODEC_ID_HEVC, .loses_nothing = true},
                    Source{"RtspUdpH264", "rtsp", AV_CODEC_ID_H264, RtspTransport::Udp},
                    Source{"RtspUdpHevc", "rtsp", AV_CODEC_ID_HEVC, RtspTransport::Udp},
                    Source{"RtspMulticastH264", "rtsp", AV_CODEC_ID_H264, RtspTransport::UdpMulticast},
                    Source{"RtspMulticastHevc", "rtsp", AV_CODEC_ID_HEVC, RtspTransport::UdpMulticast},
                    Source{"RtspRelayedH264", "rtsp-relay", AV_CODEC_ID_H264, RtspTransport::Udp},
                    Source{.name = "Rtmp", .scheme = "rtmp", .loses_nothing = true}),
    CaseName<Source>);

TEST(UdpInput, KeepsWhatItReadWhileExaminingAndHoldsNoWholePictureBack) {
    Receiver receiver({.url = "udp://127.0.0.1:5000"});
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    const UdpSender sender(MakeClip("clip.ts", {.frames = 60}), {.loop = false});

    // Only the start of the next picture shows that the last one is whole.
    ASSERT_TRUE(receiver.pictures.WaitForSize(59));
    EXPECT_EQ(receiver.PictureNumbers(), Numbers(0, 59));

    const auto packets = receiver.packets.All();
    ExpectRisingStamps(packets);
    EXPECT_EQ(packets[0]->pts, 0);
    EXPECT_GT(packets[20]->pts, 90000 / 5) << "the first packets have the times of their arrival, not of one burst";
    for (size_t index = 0; index < packets.size(); ++index) {
        EXPECT_EQ(packets[index]->flags, index % 10 == 0 ? AV_PKT_FLAG_KEY : 0) << index;
        EXPECT_EQ(packets[index]->pos, -1);
    }
}

TEST(UdpInput, ReportsEachOutageOnceAndSurvivesANewSenderOfAnotherSize) {
    std::optional<UdpSender> sender(MakeClip("small.ts"));
    const auto large = MakeClip("large.ts", {.width = 640, .height = 360});
    Receiver receiver({.url = sender->Url()});
    ASSERT_TRUE(receiver.WaitForMore(30));

    sender->Pause();
    ASSERT_TRUE(WaitUntil([&] { return receiver.stalls == 1; }));
    sender->Resume();
    ASSERT_TRUE(receiver.WaitForMore(40));
    EXPECT_EQ(receiver.stalls, 1);

    sender.reset();
    ASSERT_TRUE(WaitUntil([&] { return receiver.stalls == 2; }));
    sender.emplace(large);
    ASSERT_TRUE(receiver.WaitForWidth(640));
    ExpectRisingStamps(receiver.packets.All());
}

TEST(UdpInput, RecoversFromALossyLinkAndFromNoise) {
    // Another program's stream, with sound, in datagrams that cut across the transport packets.
    const auto clip = MakeClip("clip.mp4", {.frames = 60, .frame_rate = {30, 1}, .gop = 30, .sound_seconds = 2});
    const Process sender("exec ffmpeg -v error -re -stream_loop -1 -i " + clip +
                         " -c copy -f mpegts udp://127.0.0.1:5000");
    Receiver receiver({.url = "udp://127.0.0.1:5000"});
    ASSERT_TRUE(receiver.WaitForMore(30));
    EXPECT_NEAR(av_q2d(receiver.manager->GetFrameRate()), 30, 0.5);

    {
        const LossyLink loss("udp dport 5000", 5);
        ASSERT_TRUE(receiver.WaitForMore(30));
    }
    Shell("head -c 300000 /dev/zero | dd bs=1000 >/dev/udp/127.0.0.1/5000");

    ASSERT_TRUE(receiver.WaitForMore(80));
    const auto pictures = receiver.pictures.All();
    for (const auto& picture : std::span(pictures).last(10)) EXPECT_EQ(picture.metadata_number, picture.number);
    ExpectRisingStamps(receiver.packets.All());
}

TEST(UdpInput, KnowsATransportStreamThatItJoinsInsideAKeyFrame) {
    // From its parameter sets on, past the picture's header, such a stream looks more like bare H.264.
    const std::string stream = Shell("ffmpeg -v error -i " + MakeClip("clip.mp4") + " -c copy -f mpegts -");
    const size_t parameter_sets = stream.find("\0\0\1\x67"sv);
    const std::pair<int, size_t> cases[] = {
        {7 * 188, parameter_sets / 188 * 188}, {188, parameter_sets / 188 * 188}, {1472, parameter_sets - 1}};
    for (const auto& [datagram_size, start] : cases) {
        SCOPED_TRACE(datagram_size);
        Receiver receiver({.url = "udp://127.0.0.1:5000"});
        ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
        WriteFile("rest", stream.substr(start));
        Shell("dd if=rest bs=" + std::to_string(datagram_size) + " >/dev/udp/127.0.0.1/5000");

        ASSERT_TRUE(receiver.pictures.WaitForSize(30));
        auto numbers = receiver.PictureNumbers();
        numbers.resize(30);
        EXPECT_EQ(numbers, Numbers(10, 40));
    }
}

TEST(UdpInput, IsNotHeldUpByAPacketOfAnUnknownStream) {
    const UdpSender sender(MakeClip("clip.ts"));
    Receiver receiver({.url = sender.Url()});
    ASSERT_TRUE(receiver.WaitForMore(1));

    // One whole payload under a number that no table names, as a bit error on the link makes.
    WriteFile("stray", "\x47\x45\x55\x10\0\0\x01\xBD\0\xB2\x80\0\0"s + std::string(175, 'x'));
    Shell("cat stray >/dev/udp/127.0.0.1/5000");
    const size_t sent = sender.Sent();
    EXPECT_TRUE(receiver.pictures.WaitForSize(sent + 10));
}

TEST(UdpInput, IsNotHeldUpByASparseDataStream) {
    Receiver receiver({.url = "udp://127.0.0.1:5000"});
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    WriteFile("telemetry", std::string(100, 'x'));
    const Process sender("exec ffmpeg -v error -re -stream_loop -1 -i " + MakeClip("clip.mp4") +
                         " -f data -i telemetry -map 0 -map 1 -c copy -f mpegts udp://127.0.0.1:5000");
    EXPECT_TRUE(receiver.WaitForMore(30));
}

TEST(UdpInput, OpensOnTheFirstStreamThatCanBeDecodedAndReportsOnlyOneFailure) {
    struct Case {
        const char* name;
        bool noise;
        ClipOptions clip;
        int first = 0;
        bool multicast = false;
    };
    // The second is longer without a key frame than the input is examined.
    const Case cases[] = {
        {"noise first", true, {.frames = 60}},
        {"no key frame for 12 s", false, {.frames = 300, .gop = 300}, 1},
        {.name = "noise first on a multicast", .noise = true, .clip = {.frames = 60}, .multicast = true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LogCapture log;
        const OutageInterval interval(100ms);
        Reports failures;
        std::optional<NetworkLink> link;
        if (test.multicast) link.emplace("lan", "10.1.0.1");
        const std::string host = test.multicast ? "239.1.1.1" : "127.0.0.1";
        const std::string adapter = link ? link->FarEnd() : "";
        const std::string url = "udp://" + host + ":5000";
        Receiver receiver({.url = url, .on_open_failure = failures.Sink()});
        ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
        if (test.noise) {
            const UdpNoise noise(host, adapter);
            ASSERT_TRUE(log.WaitFor("VDemuxer: " + url + " cannot be opened yet", 2));
        }
        const UdpSender sender(
            MakeClip("clip.ts", test.clip),
            {.host = host, .adapters = link ? std::vector{adapter} : std::vector<std::string>{}, .first = test.first});

        ASSERT_TRUE(receiver.pictures.WaitForSize(30));
        auto numbers = receiver.PictureNumbers();
        numbers.resize(30);
        EXPECT_EQ(numbers, Numbers(0, 30));
        // A multicast reports none, since it may still come on another adapter.
        ASSERT_EQ(failures.Size(), test.multicast ? 0u : 1u);
        if (!test.multicast) {
            EXPECT_GE(log.Count(failures.All().at(0).text), 1u);
        }
        EXPECT_FALSE(receiver.ended);
    }
}

TEST(UdpInput, LogsLastingNoiseAsAnOutageOnceAnIntervalAndOnceWhenItOpens) {
    LogCapture log;
    constexpr auto kInterval = 500ms;
    const OutageInterval interval(kInterval);
    const std::string url = "udp://127.0.0.1:5000";
    Receiver receiver({.url = url});
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    const size_t before = log.Size();
    const auto began = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration lasted{};
    {
        const UdpNoise noise;
        ASSERT_TRUE(log.WaitFor("VDemuxer: " + url + " cannot be opened yet", 10));
        lasted = std::chrono::steady_clock::now() - began;
    }
    const size_t during = log.Size() - before;
    const size_t summaries = log.Count(" cannot be opened yet, ");
    // The first failure, and only the lines that sum up the others: the noise is tried many times an interval.
    EXPECT_LE(summaries, static_cast<size_t>(lasted / kInterval) + 1);
    EXPECT_EQ(log.Count("Exception: Error Code: AVFormatError, Error Description: VDemuxer: Open file " + url), 1u);
    EXPECT_LE(during, summaries + 5) << "of " << during << " lines";
    int attempts = 0;
    for (const Report& line : log.All()) {
        if (const auto at = line.text.find(" cannot be opened yet, "); at != std::string::npos) {
            attempts = std::stoi(line.text.substr(at + 23));
        }
    }
    EXPECT_GT(attempts, static_cast<int>(summaries) * 2);

    const UdpSender sender(MakeClip("clip.ts", {.frames = 60}));
    ASSERT_TRUE(receiver.pictures.WaitForSize(10));
    EXPECT_EQ(log.Count("VDemuxer: " + url + " is open, after "), 1u);
}

TEST(UdpInput, ReportsOnceForEachSenderWhatItsScopeRefuses) {
    LogCapture log;
    // A host out there: only what it sends is taken.
    Receiver receiver({.url = "udp://10.77.0.2:5000"});
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    const UdpSender stranger(MakeClip("clip.ts", {.frames = 20}));
    ASSERT_TRUE(WaitUntil([&] { return stranger.Sent() >= 10; }));
    const auto line = [](const char* sender) {
        return std::string("udp://10.77.0.2:5000: datagrams from ") + sender + ":";
    };
    ASSERT_TRUE(log.WaitFor(line("127.0.0.1")));
    Shell(
        "python3 -c 'import socket\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\ns.bind((\"127.0.0.2\", 0))\n"
        "for _ in range(5): s.sendto(b\"x\", (\"127.0.0.1\", 5000))'");
    ASSERT_TRUE(log.WaitFor(line("127.0.0.2")));
    ASSERT_TRUE(WaitUntil([&] { return stranger.Sent() >= 20; }));
    EXPECT_EQ(log.Count(line("127.0.0.1")), 1u);
    EXPECT_EQ(log.Count(line("127.0.0.2")), 1u);
    EXPECT_EQ(log.Count(" to 127.0.0.1 are not what the URL names (10.77.0.2:5000), and are dropped"), 2u);
    EXPECT_TRUE(receiver.pictures.All().empty());
}

TEST(UdpInput, MayBeStoppedFromTheReportOfItsFailure) {
    std::atomic<Demuxer::DemuxerManager*> manager = nullptr;
    Receiver receiver({.url = "udp://127.0.0.1:5000",
                       .on_open_failure = [&](ErrorCode, const std::string&) { manager.load()->Stop(); }});
    manager = receiver.manager.get();
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    const UdpNoise noise;
    EXPECT_TRUE(WaitUntil([&] { return receiver.ended.load(); }));
    EXPECT_FALSE(IsUdpPortBound(5000));
}

TEST(UdpInput, FollowsASenderThatChangesItsCodecAndBack) {
    constexpr int kFrames = 30;
    Receiver receiver({.url = "udp://127.0.0.1:5000"});
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    for (const AVCodecID codec : {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_H264}) {
        SCOPED_TRACE(avcodec_get_name(codec));
        const size_t before = receiver.packets.Size();
        {
            // A new encoder, with tables of its own, under the same stream number.
            const UdpSender sender(MakeClip("clip.ts", {.codec = codec, .frames = kFrames}), {.loop = false});
            ASSERT_TRUE(WaitUntil([&] { return sender.Finished(); }));
        }
        // The last picture of the sender before comes only now that it is known to be whole.
        const auto this_senders = [&] {
            const auto packets = receiver.packets.All();
            return std::vector(std::find_if(packets.begin() + before, packets.end(), std::mem_fn(&Packet::IsKey)),
                               packets.end());
        };
        ASSERT_TRUE(WaitUntil([&] { return this_senders().size() >= kFrames - 1; }));
        EXPECT_EQ(receiver.manager->GetParameters().codec->codec_id, codec);

        std::vector<int> numbers;
        const auto decoder = Decoder::VDecoder::CreateInstance(
            receiver.manager->GetAVCodecContext(),
            [&](const Frame& frame) { numbers.push_back(ReadNumber(*frame.Get())); }, Decoder::DecoderType::Software);
        for (const Packet& packet : this_senders()) {
            decoder->SendPacket(packet);
            decoder->ReceiveFrame();
        }
        numbers.resize(kFrames - 1);
        EXPECT_EQ(numbers, Numbers(0, kFrames - 1));
    }
    ExpectRisingStamps(receiver.packets.All());
}

template <typename Peer>
void ExpectPickedUpAgain(RtspTransport transport = RtspTransport::Tcp) {
    LogCapture log;
    const OutageInterval interval(1ms);
    Peer server(MakeClip("clip.mp4"));
    Receiver receiver({.url = server.Url(), .rtsp_transport = transport});
    ASSERT_TRUE(receiver.WaitForWidth(320));

    server.Stop();
    // The failure of the first re-open, then the lines that sum up those that follow, each with the last reason.
    ASSERT_TRUE(log.WaitFor("VDemuxer: Open file", 2)) << "a failed re-open is tried again";
    ASSERT_TRUE(log.WaitFor(" cannot be opened yet, "));
    ASSERT_TRUE(WaitUntil([&] { return receiver.stalls > 0; }));
    EXPECT_EQ(log.Count("uper media protocal stop"), 1u);
    EXPECT_EQ(receiver.manager->GetWidth(), -1);
    EXPECT_FALSE(receiver.manager->GetAVCodecContext());

    // The decoder has only ever been given the first stream's parameter sets.
    MakeClip("clip.mp4", {.width = 640, .height = 360});
    server.Start();
    ASSERT_TRUE(receiver.WaitForWidth(640));
    EXPECT_EQ(receiver.manager->GetWidth(), 640);
    EXPECT_EQ(receiver.stalls, 1);
    EXPECT_EQ(log.Count(" is open, after "), 1u);
}

TEST(RestartedServer, RtspOverTcp) {
    ExpectPickedUpAgain<RtspServer>();
}

TEST(RestartedServer, RtspOverUdp) {
    ExpectPickedUpAgain<RtspServer>(RtspTransport::Udp);
}

TEST(RestartedServer, RtspThroughARelay) {
    ExpectPickedUpAgain<RelayedRtspServer>(RtspTransport::Udp);
}

TEST(RestartedServer, Rtmp) {
    ExpectPickedUpAgain<RtmpServer>();
}

TEST(RestartedServer, AConnectionThatStaysSilentIsGivenUp) {
    LogCapture log;
    RtspServer server(MakeClip("clip.mp4"));
    Receiver receiver({.url = server.Url()});
    ASSERT_TRUE(receiver.WaitForMore(1));

    server.Freeze();
    ASSERT_TRUE(log.WaitFor("uper media protocal stop"));
    EXPECT_EQ(receiver.stalls, 1);
    server.Thaw();
    EXPECT_TRUE(receiver.WaitForMore(10));
}

TEST(RestartedServer, AReopenThatIsNeverAnsweredIsTriedAgain) {
    LogCapture log;
    // Each failure but the first is in the lines that sum them up.
    const OutageInterval interval(1ms);
    const auto clip = MakeClip("clip.mp4");
    RtspServer rtsp(clip, 8554);
    RtmpServer rtmp(clip, 1935);
    const Receiver receivers[] = {Receiver({.url = rtsp.Url()}), Receiver({.url = rtmp.Url()})};
    for (const Receiver& receiver : receivers) ASSERT_TRUE(receiver.WaitForMore(1));

    rtsp.Stop();
    rtmp.Stop();
    const SilentServer silent[] = {SilentServer(8554), SilentServer(1935)};
    ASSERT_TRUE(WaitUntil([] { return IsConnectedTo(8554) && IsConnectedTo(1935); }));
    const size_t rtsp_failures = log.Count("Open file rtsp"), rtmp_failures = log.Count("Open file rtmp");
    ASSERT_TRUE(log.WaitFor("Open file rtsp", rtsp_failures + 1));
    ASSERT_TRUE(log.WaitFor("Open file rtmp", rtmp_failures + 1));
}

// A password may hold '@' and ':' as they are, or escaped. Neither reaches the log.
TEST(RtspInput, OpensWithTheCredentialsOfItsUrl) {
    LogCapture log;
    const RtspServer server(MakeClip("clip.mp4"), {.credentials = "pilot:p@ss:w0rd"});
    for (const std::string credentials : {"pilot:p@ss:w0rd", "pilot:p%40ss%3Aw0rd"}) {
        SCOPED_TRACE(credentials);
        const Receiver receiver({.url = "rtsp://" + credentials + "@127.0.0.1:8554/clip"});
        EXPECT_TRUE(receiver.WaitForMore(1));
    }
    const Receiver refused({.url = "rtsp://pilot:w0rong@127.0.0.1:8554/clip"});
    EXPECT_TRUE(log.WaitFor("Open file rtsp://pilot:***@127.0.0.1:8554/clip failed"));
    EXPECT_EQ(refused.packets.Size(), 0u);
    EXPECT_EQ(log.Count("w0r"), 0u);
}

// A camera that sends B-frames gives each picture its presentation time alone. The decoding times that a recording
// needs must rise from picture to picture, and none may come after its presentation.
TEST(RtspInput, GivesPicturesThatComeOutOfOrderDecodingTimesThatRise) {
    const RtspServer server(MakeClip("clip.mp4", {.frames = 100, .b_frames = 2}));
    const Receiver receiver({.url = server.Url()});
    ASSERT_TRUE(receiver.WaitForMore(30));
    const auto packets = receiver.packets.All();
    bool reordered = false;
    for (size_t index = 1; index < packets.size(); ++index) {
        EXPECT_GT(packets[index]->dts, packets[index - 1]->dts) << index;
        EXPECT_LE(packets[index]->dts, packets[index]->pts) << index;
        reordered |= packets[index]->pts < packets[index - 1]->pts;
    }
    EXPECT_TRUE(reordered);
}

// Pictures that lose some of their RTP packets go on as what has come of them; the stream is whole again afterwards.
TEST(RtspInput, RecoversFromALossyLink) {
    const RtspServer server(MakeClip("clip.mp4", {.frames = 100, .slices = 4}));
    Receiver receiver({.url = server.Url(), .rtsp_transport = RtspTransport::Udp});
    ASSERT_TRUE(receiver.WaitForMore(30));
    {
        // Everything to the client; the camera behind the server sends to its port.
        const LossyLink loss("udp dport != 8554", 7);
        ASSERT_TRUE(receiver.WaitForMore(30));
    }

    ASSERT_TRUE(receiver.WaitForMore(60));
    const auto pictures = receiver.pictures.All();
    const auto last = std::span(pictures).last(20);
    for (size_t index = 1; index < last.size(); ++index) {
        EXPECT_EQ(last[index].number, (last[index - 1].number + 1) % 100);
        EXPECT_EQ(last[index].metadata_number, last[index].number);
    }
    ExpectRisingStamps(receiver.packets.All());
}

// A client that joins between two key frames is given the parameter sets of the description in front of a picture
// that cannot begin a stream, and the next key frame without them.
TEST(RtspInput, BeginsWithTheNextKeyFrameWhenItJoinsBetweenTwo) {
    const RelayedRtspServer server(MakeClip("clip.mp4", {.frames = 100}));
    const Receiver receiver({.url = server.Url(), .rtsp_transport = RtspTransport::Udp});
    ASSERT_TRUE(receiver.pictures.WaitForSize(30));
    EXPECT_EQ(receiver.PictureNumbers().front() % 10, 0);
    const auto packets = receiver.packets.All();
    for (size_t index = 0; index < packets.size(); ++index) EXPECT_EQ(packets[index].IsKey(), index % 10 == 0) << index;
}

// FFmpeg's reader takes the video that the RTSP reader does not, over either transport.
TEST(RtspInput, ReadsOtherVideoWithFfmpegsReader) {
    LogCapture log;
    // The first reader has just left when FFmpeg's comes, and a server may not be ready for it yet.
    const RtspServer server(MakeClip("clip.ts", {.codec = AV_CODEC_ID_MPEG4, .frames = 100}), {.busy_once = true});
    for (const RtspTransport transport : {RtspTransport::Tcp, RtspTransport::Udp}) {
        SCOPED_TRACE(static_cast<int>(transport));
        Receiver receiver({.url = server.Url(), .rtsp_transport = transport});
        ASSERT_TRUE(receiver.pictures.WaitForSize(30));
        receiver.Stop();
        const std::vector<int> numbers = receiver.PictureNumbers();
        for (size_t index = 1; index < numbers.size(); ++index) {
            EXPECT_EQ(numbers[index], (numbers[index - 1] + 1) % 100) << index;
        }
        EXPECT_EQ(receiver.manager->GetAVCodecContext()->codec_id, AV_CODEC_ID_MPEG4);
    }
    EXPECT_EQ(log.Count("is MP4V-ES, which FFmpeg's reader reads"), 2u);
    // At least the refusal on purpose; the server also refuses by itself while it still takes a session down.
    EXPECT_GE(log.Count("Server returned 5XX Server Error reply; tried again"), 1u);
}

TEST(RtmpInput, ALaterCodecContextHasTheParameterSetsOfANewPublisher) {
    const RtmpServer server;
    const auto publish = [&](const std::string& clip) {
        return "exec ffmpeg -v error -re -stream_loop -1 -i " + clip + " -c copy -f flv " + server.Url();
    };
    std::optional<Process> publisher(publish(MakeClip("small.mp4")));
    const auto large = MakeClip("large.mp4", {.width = 640, .height = 360});
    Receiver receiver({.url = server.Url()});
    ASSERT_TRUE(receiver.WaitForWidth(320));
    publisher.emplace(publish(large));
    ASSERT_TRUE(receiver.WaitForWidth(640));
    ASSERT_TRUE(receiver.WaitForMore(15));

    const auto packets = receiver.packets.All();
    const auto decoder =
        Decoder::VDecoder::CreateInstance(receiver.manager->GetAVCodecContext(), {}, Decoder::DecoderType::Software);
    decoder->SendPacket(*std::find_if(packets.rbegin(), packets.rend(), std::mem_fn(&Packet::IsKey)));
    EXPECT_EQ(decoder->GetWidth(), 640);
}

void ExpectPromptStop(Receiver& receiver) {
    const auto start = std::chrono::steady_clock::now();
    receiver.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(receiver.manager->GetLatestPacket());
}

TEST(SilentSource, StopsWhileOpening) {
    const NetworkLink link("lan", "10.1.0.1");
    int port = 7000;
    for (const std::string origin :
         {"udp://127.0.0.1:", "udp://239.1.1.1:", "rtsp://127.0.0.1:", "rtmp://127.0.0.1:", "http://127.0.0.1:"}) {
        SCOPED_TRACE(origin);
        const SilentServer server(++port);
        const bool udp = origin.starts_with("udp");
        Receiver receiver({.url = origin + std::to_string(port) + (udp ? "" : "/live/clip")});
        ASSERT_TRUE(WaitUntil([&] { return udp ? IsUdpPortBound(port) : IsConnectedTo(port); }));
        EXPECT_FALSE(receiver.ended);
        ExpectPromptStop(receiver);
        EXPECT_FALSE(IsUdpPortBound(port));
    }
}

TEST(SilentSource, StopsWhileReading) {
    const auto clip = MakeClip("clip.mp4");
    UdpSender udp(clip);
    RtspServer rtsp(clip);
    RtmpServer rtmp(clip);
    Receiver receivers[] = {Receiver({.url = udp.Url()}), Receiver({.url = rtsp.Url()}), Receiver({.url = rtmp.Url()})};
    for (const Receiver& receiver : receivers) ASSERT_TRUE(receiver.WaitForMore(1));

    udp.Pause();
    rtsp.Freeze();
    rtmp.Freeze();
    for (Receiver& receiver : receivers) {
        ASSERT_TRUE(WaitUntil([&] { return receiver.stalls > 0; }));
        ExpectPromptStop(receiver);
    }
}

TEST(SilentSource, StopsWhileReopening) {
    const auto clip = MakeClip("clip.mp4");
    RtspServer rtsp(clip, 8554);
    RtmpServer rtmp(clip, 1935);
    const std::pair<Server*, std::string> servers[] = {{&rtsp, rtsp.Url()}, {&rtmp, rtmp.Url()}};
    for (const auto& [server, url] : servers) {
        SCOPED_TRACE(url);
        Receiver receiver({.url = url});
        ASSERT_TRUE(receiver.WaitForMore(1));
        server->Stop();
        // The re-open finds a server that accepts the connection and never answers.
        const int port = server == &rtsp ? 8554 : 1935;
        const SilentServer silent(port);
        ASSERT_TRUE(WaitUntil([&] { return IsConnectedTo(port); }));
        ExpectPromptStop(receiver);
    }
}

TEST(SilentSource, OpensNothingOnceStopped) {
    const NetworkLink link("lan", "10.1.0.1");
    for (const char* url : {"udp://127.0.0.1:5000", "udp://239.1.1.1:5000"}) {
        const auto manager = Demuxer::DemuxerManager::CreateInstance({.url = url});
        manager->Stop();
        manager->Start();
        EXPECT_FALSE(IsUdpPortBound(5000));
        EXPECT_EQ(manager->GetWidth(), -1);
    }
}

}  // namespace
}  // namespace ZEL::Test

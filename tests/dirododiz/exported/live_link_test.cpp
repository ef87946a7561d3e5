/// What a live player shows and records when the link to the aircraft fails and comes back.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <thread>

#include "live_fixture.h"
#include "support/files.h"

namespace ZEL::Test {
namespace {

using namespace std::chrono_literals;
using testing::Each;
using testing::ElementsAre;
using testing::EndsWith;
using testing::Ge;
using testing::Lt;

constexpr int kGop = 50;
constexpr int kFrames = 450;
/// A restarted source begins here, inside a group of pictures.
constexpr int kFirstAfter = 230;

/// The numbers that the window shows, read as often as it can be, with -1 for a screen without a picture.
class WindowWatch {
public:
    explicit WindowWatch(const XWindow& window)
        : _Thread([this, &window] {
              while (!_Done) {
                  const Image image = window.Read();
                  const auto green = [&](int x, int y) { return image.At(x, y).green; };
                  _Seen.Add(image.InkBounds().Empty() ? -1 : ReadNumber(image.width, image.height, green));
              }
          }) {}
    ~WindowWatch() { Stop(); }

    /// Waits until the window has no picture.
    [[nodiscard]] bool WaitForBlank() const {
        return WaitUntil([&] { return _Seen.CountIf([](int number) { return number < 0; }) > 0; });
    }
    /// Waits until it shows a picture with this number or a higher one.
    [[nodiscard]] bool WaitForNumber(int number) const {
        return WaitUntil([&] { return _Seen.CountIf([&](int seen) { return seen >= number; }) > 0; });
    }

    /// What it has seen, in order.
    std::vector<int> Stop() {
        _Done = true;
        if (_Thread.joinable()) _Thread.join();
        return _Seen.All();
    }

private:
    std::atomic<bool> _Done = false;
    Recorded<int> _Seen;
    std::thread _Thread;
};

/// Expects that no picture of the restarted source appears before the first key frame after `first`, and that none
/// from before the outage appears after it. `shown` is in the order of showing.
void ExpectNoPictureBeforeTheKeyFrame(const std::vector<int>& shown, int first) {
    const int key_frame = (first + kGop - 1) / kGop * kGop;
    bool restarted = false;
    for (size_t index = 0; index < shown.size(); ++index) {
        if (shown[index] < 0) continue;
        if (shown[index] >= kFirstAfter) {
            EXPECT_GE(shown[index], key_frame) << "at " << index;
            restarted = true;
        } else {
            EXPECT_FALSE(restarted) << shown[index] << " at " << index;
        }
    }
    EXPECT_TRUE(restarted);
}

/// Whether a recording part holds an unbroken run of pictures.
std::vector<int> ExpectUnbroken(const std::string& file) {
    std::vector<int> numbers = ReadPacketNumbers(file);
    for (size_t index = 1; index < numbers.size(); ++index) EXPECT_EQ(numbers[index], numbers[index - 1] + 1) << file;
    return numbers;
}

enum class Peer { Udp, Rtsp, Rtmp };

struct Outage {
    const char* name;
    Peer peer;
    AVCodecID codec = AV_CODEC_ID_H264;
    uint32_t rtsp_transport = 2;
};

class LiveReconnection : public LivePlayerTest, public testing::WithParamInterface<Outage> {
protected:
    std::string Serve() {
        MakeClip("clip.ts", {.codec = GetParam().codec, .frames = kFrames, .gop = kGop});
        if (GetParam().peer == Peer::Rtsp) return (_Server = &_Rtsp.emplace("clip.ts"), _Rtsp->Url());
        if (GetParam().peer == Peer::Rtmp) return (_Server = &_Rtmp.emplace("clip.ts"), _Rtmp->Url());
        return major.emplace("clip.ts").Url();
    }

    void Stop() { _Server ? _Server->Stop() : major.reset(); }

    /// Starts the source again, inside a group of pictures as a camera that has run on meanwhile.
    void Restart() {
        std::filesystem::rename(CutClip("clip.ts", kFirstAfter, "cut.ts"), "clip.ts");
        _Server ? _Server->Start() : void(major.emplace("clip.ts"));
    }

private:
    std::optional<RtspServer> _Rtsp;
    std::optional<RtmpListener> _Rtmp;
    Server* _Server = nullptr;
};

INSTANTIATE_TEST_SUITE_P(, LiveReconnection,
                         testing::Values(Outage{"Udp", Peer::Udp}, Outage{"UdpHevc", Peer::Udp, AV_CODEC_ID_HEVC},
                                         Outage{"RtspOverTcp", Peer::Rtsp},
                                         Outage{"RtspOverTcpHevc", Peer::Rtsp, AV_CODEC_ID_HEVC},
                                         Outage{"RtspOverUdp", Peer::Rtsp, AV_CODEC_ID_H264, 0},
                                         Outage{"RtspOverUdpHevc", Peer::Rtsp, AV_CODEC_ID_HEVC, 0},
                                         Outage{"Rtmp", Peer::Rtmp}),
                         [](const auto& outage) { return outage.param.name; });

TEST_P(LiveReconnection, ShowsNothingFromBeforeTheOutageAgainAndRecordsEachSideInItsOwnPart) {
    host.record.rtsp_transport = GetParam().rtsp_transport;
    ASSERT_TRUE(host.Open(Serve()));
    ASSERT_TRUE(host.WaitForPictures(10));
    WindowWatch watch(*host.window);

    Stop();
    ASSERT_TRUE(watch.WaitForBlank());
    Restart();
    ASSERT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() >= kFirstAfter + kGop; }));
    ASSERT_TRUE(watch.WaitForNumber(kFirstAfter + kGop));
    const std::vector<int> seen = watch.Stop();
    host.Close();

    const auto files = FindFiles("video", "vid_hd_");
    ASSERT_THAT(files, ElementsAre(EndsWith(".part0.ts"), EndsWith(".part1.ts")));
    const std::vector<int> before = ExpectUnbroken(files[0]), after = ExpectUnbroken(files[1]);
    EXPECT_THAT(before, Each(Lt(kFirstAfter)));
    ASSERT_THAT(after, testing::AllOf(testing::Not(testing::IsEmpty()), Each(Ge(kFirstAfter))));

    // The new part begins with the first picture that came after the outage. Neither the window nor the host sees
    // anything of the restarted source before the key frame that follows that picture.
    const std::vector<int> shown = host.PictureNumbers();
    for (const auto& [name, pictures] : {std::pair{"window", seen}, {"host", shown}}) {
        SCOPED_TRACE(name);
        ExpectNoPictureBeforeTheKeyFrame(pictures, after.front());
    }
    for (const int number : shown) EXPECT_THAT(number < kFirstAfter ? before : after, testing::Contains(number));
}

/// How a sender ends the payload of each picture in its transport stream, and what the link does to it.
struct Ending {
    const char* name;
    bool stated_lengths = false;
    std::function<void(std::vector<uint8_t>& packets, int number)> reshape;
    bool multicast = false;  ///< Over an adapter of its own, to a group.
    /// Nothing shows where the last picture ends, so it waits for the next, which never comes.
    bool last_waits = false;
};

constexpr int kEndingFrames = 60;
constexpr size_t kTsPacket = 188;
constexpr size_t kTsPayload = 184;
constexpr int kSteadyFrom = 30;
constexpr int kDamaged = 40;  ///< A key frame, larger than two datagrams.

/// Where the video packets of a picture are. FFmpeg's muxer gives the video stream the number 0x100.
std::vector<size_t> VideoPackets(const std::vector<uint8_t>& packets) {
    std::vector<size_t> video;
    for (size_t at = 0; at + kTsPacket <= packets.size(); at += kTsPacket) {
        if ((packets[at + 1] & 0x1f) == 0x01 && packets[at + 2] == 0x00) video.push_back(at);
    }
    return video;
}

std::span<const uint8_t> PayloadOf(const uint8_t* packet) {
    const size_t at = 4 + (packet[3] & 0x20 ? 1 + size_t{packet[4]} : 0);
    return {packet + at, kTsPacket - at};
}

/// Whether the packet carries no more than stuffing besides its payload.
bool OnlyStuffed(const uint8_t* packet) {
    return !(packet[3] & 0x20) || packet[4] == 0 || (packet[5] & 0x50) == 0;
}

/// Rewrites a packet with this payload, and stuffing where it does not fill the packet.
void Refill(uint8_t* packet, std::span<const uint8_t> payload) {
    const size_t field = kTsPayload - payload.size();
    packet[3] = static_cast<uint8_t>((packet[3] & 0xcf) | 0x10 | (field > 0 ? 0x20 : 0));
    std::fill(packet + 4, packet + 4 + field, 0xff);
    if (field > 0) packet[4] = static_cast<uint8_t>(field - 1);
    if (field > 1) packet[5] = 0x00;
    std::copy(payload.begin(), payload.end(), packet + 4 + field);
}

/// No sign of the end: the last packet is filled up with zeros after the picture.
void FillLastPacket(std::vector<uint8_t>& packets, int) {
    uint8_t* last = packets.data() + VideoPackets(packets).back();
    if (!OnlyStuffed(last)) return;
    std::vector<uint8_t> payload(PayloadOf(last).begin(), PayloadOf(last).end());
    payload.resize(kTsPayload, 0);
    Refill(last, payload);
}

/// The stuffing of the last packet moves into the second, in the middle of the payload.
void StuffSecondPacket(std::vector<uint8_t>& packets, int) {
    const std::vector<size_t> video = VideoPackets(packets);
    if (video.size() < 3 || !OnlyStuffed(packets.data() + video.back())) return;
    std::vector<uint8_t> rest;
    for (size_t index = 1; index < video.size(); ++index) {
        if (index + 1 < video.size() && (packets[video[index] + 3] & 0x20)) return;
        const auto payload = PayloadOf(packets.data() + video[index]);
        rest.insert(rest.end(), payload.begin(), payload.end());
    }
    const size_t second = kTsPayload * (video.size() - 1) - rest.size();
    size_t from = 0;
    for (size_t index = 1; index < video.size(); ++index) {
        const size_t size = index == 1 ? kTsPayload - second : kTsPayload;
        Refill(packets.data() + video[index], std::span(rest).subspan(from, size));
        from += size;
    }
}

class LiveEnding : public LivePlayerTest, public testing::WithParamInterface<Ending> {};
INSTANTIATE_TEST_SUITE_P(, LiveEnding,
                         testing::Values(Ending{"Stuffing"}, Ending{"StuffingToAGroup", false, {}, true},
                                         Ending{"StatedLength", true},
                                         Ending{"NoSign", false, FillLastPacket, false, true},
                                         Ending{"StuffedWithinThePicture", false, StuffSecondPacket, false, true},
                                         Ending{"LastPacketFull", false,
                                                [](auto& packets, int number) {
                                                    if (number == kEndingFrames - 1) FillLastPacket(packets, number);
                                                },
                                                false, true},
                                         Ending{"DatagramLost", false,
                                                [](auto& packets, int number) {
                                                    constexpr auto kDatagram = static_cast<ptrdiff_t>(7 * kTsPacket);
                                                    if (number != kDamaged) return;
                                                    ASSERT_GT(std::ssize(packets), 2 * kDatagram);
                                                    packets.erase(packets.begin() + kDatagram,
                                                                  packets.begin() + 2 * kDatagram);
                                                }}),
                         [](const auto& ending) { return ending.param.name; });

// Each picture is handed on when its end is known from the stream, or else when the next one begins: a silence ends
// nothing, for the rest of a picture may come after it. The last one has no picture behind it that would end it.
TEST_P(LiveEnding, ShowsEveryPictureOnceAndTheLastWithoutANextOneWhereItsEndIsKnown) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a player under the thread sanitizer does not draw every picture in real time";
#endif
    // Slow enough that a loaded machine draws every picture.
    MakeClip("major.ts", {.frames = kEndingFrames, .frame_rate = {10, 1}});
    std::optional<NetworkLink> link;
    UdpSender::Options sending{
        .loop = false, .paused = true, .stated_lengths = GetParam().stated_lengths, .reshape = GetParam().reshape};
    if (GetParam().multicast) {
        sending.host = "239.1.1.1";
        sending.adapters = {link.emplace("radio", "10.9.0.1").FarEnd()};
    }
    major.emplace("major.ts", sending);
    ASSERT_TRUE(host.Open(major->Url()));
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    major->Resume();

    ASSERT_TRUE(WaitUntil([&] { return major->Finished(); }));
    const int last = GetParam().last_waits ? kEndingFrames - 2 : kEndingFrames - 1;
    EXPECT_TRUE(WaitUntil([&] { return host.NumberInWindow() == last; }));
    // The host hears of a picture just after it is shown.
    EXPECT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() == last; }));
    const std::vector<int> shown = host.PictureNumbers();
    EXPECT_EQ(shown.back(), last);
    // None twice, none out of order.
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<>()), shown.end())
        << testing::PrintToString(shown);
    // Those of the start, which were read while the stream was examined, may be passed over up to a key frame.
    EXPECT_THAT(shown, testing::IsSupersetOf(Numbers(kSteadyFrom, last + 1))) << testing::PrintToString(shown);
}

/// How an RTSP server sends a stream of several slices a picture.
struct RtspWay {
    const char* name;
    uint32_t rtsp_transport;
    AVCodecID codec;
    bool sets_with_key_frames;  ///< Else only in the description.
};

/// The units that code a picture, without the delimiters and parameter sets that a server may add or leave out.
std::vector<std::vector<uint8_t>> Coded(std::vector<std::vector<uint8_t>> units, AVCodecID codec) {
    std::erase_if(units, [&](const std::vector<uint8_t>& unit) {
        const int type = codec == AV_CODEC_ID_HEVC ? (unit.at(0) >> 1) & 0x3F : unit.at(0) & 0x1F;
        return codec == AV_CODEC_ID_HEVC ? type >= 32 && type <= 35 : type >= 7 && type <= 9;
    });
    return units;
}

constexpr int kRtspFrames = 60;
constexpr int kRtspGop = 10;

class LiveRtsp : public LivePlayerTest, public testing::WithParamInterface<RtspWay> {};
INSTANTIATE_TEST_SUITE_P(, LiveRtsp,
                         testing::Values(RtspWay{"Tcp", 2, AV_CODEC_ID_H264, false},
                                         RtspWay{"TcpSetsWithKeyFrames", 2, AV_CODEC_ID_H264, true},
                                         RtspWay{"TcpHevc", 2, AV_CODEC_ID_HEVC, false},
                                         RtspWay{"TcpHevcSetsWithKeyFrames", 2, AV_CODEC_ID_HEVC, true},
                                         RtspWay{"Udp", 0, AV_CODEC_ID_H264, false},
                                         RtspWay{"UdpSetsWithKeyFrames", 0, AV_CODEC_ID_H264, true},
                                         RtspWay{"UdpHevc", 0, AV_CODEC_ID_HEVC, false},
                                         RtspWay{"UdpHevcSetsWithKeyFrames", 0, AV_CODEC_ID_HEVC, true}),
                         [](const auto& way) { return way.param.name; });

// The pictures are put together from their RTP packets, whatever units the server puts between their slices.
TEST_P(LiveRtsp, ShowsEveryPictureOnceAndRecordsItAsItWasSent) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a player under the thread sanitizer does not draw every picture in real time";
#endif
    // Slow enough that a loaded machine draws every picture. The last is awaited without a next one behind it.
    MakeClip("major.ts",
             {.codec = GetParam().codec, .frames = kRtspFrames, .frame_rate = {10, 1}, .gop = kRtspGop, .slices = 4});
    const RtspServer server("major.ts", {.camera = false, .sets_with_key_frames = GetParam().sets_with_key_frames});
    host.record.rtsp_transport = GetParam().rtsp_transport;
    ASSERT_TRUE(host.Open(server.Url()));
    // The stream is shared, and its source listens once the first client has asked for it.
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(8554); }));
    major.emplace("major.ts", UdpSender::Options{.port = 8554, .loop = false, .stated_lengths = true});
    ASSERT_TRUE(WaitUntil([&] { return major->Finished(); }));
    EXPECT_TRUE(WaitUntil([&] { return host.NumberInWindow() == kRtspFrames - 1; })) << host.NumberInWindow();
    EXPECT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() == kRtspFrames - 1; }));
    host.Close();

    // The client may come in after the first pictures, but not after the second key frame.
    const std::vector<int> shown = host.PictureNumbers();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front() % kRtspGop, 0);
    EXPECT_LE(shown.front(), kRtspGop);
    EXPECT_EQ(shown, Numbers(shown.front(), kRtspFrames));

    // One packet for each picture, from the same key frame on, with the units that were sent.
    const auto files = FindFiles("video", "vid_hd_");
    ASSERT_THAT(files, ElementsAre(EndsWith(".part0.ts")));
    EXPECT_EQ(ReadPacketNumbers(files[0]), Numbers(shown.front(), kRtspFrames));
    const auto sent = ReadPacketUnits("major.ts"), recorded = ReadPacketUnits(files[0]);
    ASSERT_GE(recorded.size(), static_cast<size_t>(kRtspFrames - shown.front()));
    for (int number = shown.front(); number < kRtspFrames; ++number) {
        EXPECT_EQ(Coded(recorded[number - shown.front()], GetParam().codec), Coded(sent.at(number), GetParam().codec))
            << number;
    }
}

/// The video packets of a file, in its order.
std::vector<std::vector<uint8_t>> VideoPacketsOf(const std::string& path) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, nullptr) < 0) return {};
    const InputContext input(opened);
    const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    std::vector<std::vector<uint8_t>> packets;
    for (OwnedPacket packet(av_packet_alloc()); av_read_frame(opened, packet.get()) >= 0;
         av_packet_unref(packet.get())) {
        if (packet->stream_index == index) packets.emplace_back(packet->data, packet->data + packet->size);
    }
    return packets;
}

constexpr int kPausedFrames = 60;
constexpr int kPausedGop = 10;
/// Where pictures pause half-way on the link, and for how long: key frames and others, from a moment to most of a
/// second. The first come once the stream has been examined.
const std::map<int, std::chrono::milliseconds> kPauses = {{30, 800ms}, {32, 10ms}, {35, 100ms}, {40, 55ms},
                                                          {43, 500ms}, {46, 30ms}, {50, 300ms}, {53, 200ms}};

class LivePause : public LivePlayerTest, public testing::WithParamInterface<AVCodecID> {};
INSTANTIATE_TEST_SUITE_P(, LivePause, testing::Values(AV_CODEC_ID_H264, AV_CODEC_ID_HEVC),
                         [](const auto& codec) { return avcodec_get_name(codec.param); });

TEST_P(LivePause, RecordsShowsAndHandsOnEveryPictureWholeThatPausesHalfWay) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a player under the thread sanitizer does not draw every picture in real time";
#endif
    const std::string clip = MakeClip("major.ts", {.codec = GetParam(),
                                                   .frames = kPausedFrames,
                                                   .frame_rate = {10, 1},
                                                   .gop = kPausedGop,
                                                   .bit_rate = 1'000'000});
    const auto sent = VideoPacketsOf(clip);
    ASSERT_EQ(sent.size(), size_t{kPausedFrames});
    for (const auto& [number, pause] : kPauses) ASSERT_GT(sent[number].size(), kTsPayload) << number;
    major.emplace("major.ts", UdpSender::Options{.loop = false, .paused = true, .pauses = kPauses});
    ASSERT_TRUE(host.Open(major->Url()));
    ASSERT_TRUE(WaitUntil([] { return IsUdpPortBound(5000); }));
    WindowWatch watch(*host.window);
    major->Resume();

    ASSERT_TRUE(WaitUntil([&] { return major->Finished(); }));
    ASSERT_TRUE(watch.WaitForNumber(kPausedFrames - 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PictureNumbers().back() == kPausedFrames - 1; }));
    std::vector<int> seen = watch.Stop();
    host.Close();

    // The recording holds every picture as it was sent, from the first key frame on.
    std::vector<std::vector<uint8_t>> recorded;
    for (const std::string& file : FindFiles("video", "vid_hd_")) {
        for (auto& packet : VideoPacketsOf(file)) recorded.push_back(std::move(packet));
    }
    ASSERT_EQ(recorded.size(), sent.size());
    for (size_t index = 0; index < sent.size(); ++index) {
        EXPECT_TRUE(recorded[index] == sent[index])
            << "picture " << index << ": " << recorded[index].size() << " bytes recorded of " << sent[index].size();
    }
    // The window shows each paused picture as it was sent, for its number is painted in its last rows, and the next.
    std::erase(seen, -1);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << testing::PrintToString(seen);
    EXPECT_THAT(seen, Each(Lt(kPausedFrames)));
    for (const auto& [number, pause] : kPauses) {
        EXPECT_THAT(seen, testing::Contains(number)) << pause.count() << " ms";
        EXPECT_THAT(seen, testing::Contains(number + 1)) << pause.count() << " ms";
    }
    // The host has each picture once; those of the start, which were read while the stream was examined, may be passed
    // over up to a key frame.
    const std::vector<int> shown = host.PictureNumbers();
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<>()), shown.end())
        << testing::PrintToString(shown);
    EXPECT_THAT(shown, testing::IsSupersetOf(Numbers(kSteadyFrom, kPausedFrames))) << testing::PrintToString(shown);
}

/// What a jammed or hostile link sends over the stream, or in its place.
struct FloodShape {
    const char* name;
    Flood flood;
    bool outage;  ///< The stream pauses for as long as it lasts, else it goes on beneath it.
};

class LiveFlood : public LivePlayerTest, public testing::WithParamInterface<FloodShape> {};
INSTANTIATE_TEST_SUITE_P(, LiveFlood,
                         testing::Values(FloodShape{"EverySizeBeneathTheStream", {}, false},
                                         FloodShape{"EverySizeInAnOutage", {}, true},
                                         // Whole packets' worth of noise, which the link's reader cannot tell from a
                                         // stream by their size.
                                         FloodShape{"PacketSizedInAnOutage", {7 * kTsPacket, size_t{8} << 20}, true}),
                         [](const auto& shape) { return shape.param.name; });

TEST_P(LiveFlood, ShowsTheNextKeyFrameSoonAfterItEndsEveryTimeAndRecordsNoNoise) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a player under the thread sanitizer does not keep up with a flood of 200 Mbit/s";
#endif
    // The sender outlives this body, and goes on telling of the pictures that leave.
    struct Watch {
        std::atomic<bool> flooded = false;
        std::atomic<int> key_frame = -1;
    };
    const auto watch = std::make_shared<Watch>();
    std::atomic<bool>& flooded = watch->flooded;
    std::atomic<int>& key_frame = watch->key_frame;
    MakeClip("major.ts", {.frames = kFrames, .gop = kGop});
    major.emplace("major.ts", UdpSender::Options{.on_send = [watch](int number) {
                      if (watch->flooded && watch->key_frame < 0 && number % kGop == 0) watch->key_frame = number;
                  }});
    ASSERT_TRUE(host.Open(major->Url()));
    host->SetHideInterruptScreen(true);
    ASSERT_TRUE(host.WaitForPictures(10));

    for (int flood = 0; flood < 4; ++flood) {
        SCOPED_TRACE(flood);
        flooded = false;
        key_frame = -1;
        if (GetParam().outage) major->Pause();
        FloodUdp(5000, 4s, 200'000'000, GetParam().flood);
        flooded = true;
        if (GetParam().outage) major->Resume();
        ASSERT_TRUE(WaitUntil([&] { return key_frame >= 0; }));
        // Twice as long as it may take. What the window showed before the flood is of another group of pictures.
        EXPECT_TRUE(WaitUntil(
            [&] {
                const int shown = host.NumberInWindow();
                return shown >= key_frame && shown < key_frame + kGop;
            },
            2s));
    }
    host.Close();

    // Each recorded packet is one of the pictures that were sent, and nothing else. Beneath the stream, the flood
    // costs the stream datagrams, and the pictures that lack them cannot decode as they were sent.
    for (const std::string& file : FindFiles("video", "vid_hd_")) {
        SCOPED_TRACE(file);
        EXPECT_THAT(ReadPacketNumbers(file), Each(Ge(0)));
        if (GetParam().outage) ExpectUnbrokenCopy({file}, "major.ts");
    }
}

}  // namespace
}  // namespace ZEL::Test

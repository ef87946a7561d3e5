#include <future>

#include <gmock/gmock.h>

#include "source.h"
#include "support/receivers.h"
#include "zelcommon/zel_thread.h"
#include "zelmuxer/zel_muxer_reconnecting.h"
#include "zelmuxer/zel_packet_queue.h"

namespace ZEL::Test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Muxer::ReconnectingMuxer;
using Muxer::VMuxer;
using Protocol = Receiver::Protocol;
using testing::HasSubstr;
using testing::IsEmpty;

/// Pushes a clip over and over, 200 packets a second at most, each made larger by filler data.
/// The packet with a unit of `filler` bytes that decoders pass over behind its picture.
Packet Padded(const Packet& packet, size_t filler) {
    std::vector<uint8_t> bytes(packet.Bytes().begin(), packet.Bytes().end());
    for (const uint8_t byte : {0, 0, 1, 12}) bytes.push_back(byte);
    bytes.resize(bytes.size() + filler, 0xFF);
    bytes.push_back(0x80);
    Packet padded = Packet::FromBytes(bytes);
    av_packet_copy_props(padded.Get(), packet.Get());
    return padded;
}

class Feeder {
public:
    Feeder(const Source& source, VMuxer& muxer, size_t filler = 0) {
        for (const Packet& packet : source.packets) _Packets.push_back(filler ? Padded(packet, filler) : packet);
        _Thread = Thread("feeder", [this, &muxer] {
            while (!_Stop.WaitFor(5ms)) muxer.PushPacket(_Packets[_Pushed++ % _Packets.size()]);
        });
    }
    ~Feeder() { _Stop.Set(); }

    [[nodiscard]] bool PushesMore(size_t count, std::chrono::milliseconds timeout = kPatience) const {
        return WaitUntil([&, end = _Pushed + count] { return _Pushed >= end; }, timeout);
    }

private:
    std::vector<Packet> _Packets;
    std::atomic<size_t> _Pushed = 0;
    Event _Stop;
    Thread _Thread;
};

/// Enough to fill a connection's buffers within a second.
constexpr size_t kFiller = 200'000;

class NetworkMuxer : public testing::TestWithParam<Protocol> {
protected:
    Receiver receiver{GetParam()};
};
class ConnectedMuxer : public NetworkMuxer {
protected:
    Source source{MakeClip("in.ts", {.frame_rate = {100, 1}})};
};

std::string NameOf(const testing::TestParamInfo<Protocol>& info) {
    return ToString(info.param);
}
INSTANTIATE_TEST_SUITE_P(, NetworkMuxer, testing::Values(Protocol::Udp, Protocol::Rtsp, Protocol::Rtmp), NameOf);
INSTANTIATE_TEST_SUITE_P(, ConnectedMuxer, testing::Values(Protocol::Rtsp, Protocol::Rtmp), NameOf);

TEST_P(NetworkMuxer, SendsAllOfAFileInRealTime) {
    const std::pair<const char*, ClipOptions> clips[] = {
        {"long.ts", {.frames = 80, .frame_rate = {50, 1}}},
        {"within_pre_roll.mp4", {.frames = 30, .frame_rate = {50, 1}, .b_frames = 2}},
        {"hevc.mp4", {.codec = AV_CODEC_ID_HEVC, .frames = 30, .frame_rate = {50, 1}}},
    };
    for (const auto& [name, options] : clips) {
        if (options.codec == AV_CODEC_ID_HEVC && GetParam() == Protocol::Rtmp) continue;
        SCOPED_TRACE(name);
        Source source(MakeClip(name, options));
        receiver.Start();
        const auto muxer = VMuxer::CreateInstance(source.parameter, receiver.Url());
        const auto start = Clock::now();
        source.PushAll(*muxer);
        muxer->Stop();
        EXPECT_GE(Clock::now() - start, (options.frames - 1) * 20ms);
        EXPECT_EQ(Checksums(receiver.Finish()), Checksums(ReadClip(name)));
        EXPECT_THAT(source.errors.All(), IsEmpty());
    }
}

TEST(LiveMuxer, KeepsUpWithASourceThatIsAheadOfItsStamps) {
    // At the pace of its stamps this would take longer than any test waits.
    Source source(MakeClip("in.ts", {.frames = 200, .frame_rate = {1, 1}}));
    source.parameter.live = true;
    Receiver receiver(Protocol::Udp);
    const auto muxer = VMuxer::CreateInstance(source.parameter, receiver.Url());
    source.PushAll(*muxer);
    EXPECT_TRUE(receiver.WaitForPictures(145));
    EXPECT_LT(receiver.Pictures().size(), 200u);

    const auto start = Clock::now();
    muxer->Stop();
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_EQ(Column(receiver.Finish(), &ClipPicture::number), Numbers(0, 200));
}

TEST(LiveMuxer, DoesNotWaitForASlowPeerAtTheEnd) {
    const Process peer(R"(python3 -c 'import socket, time
publisher = socket.create_server(("127.0.0.1", 7000)).accept()[0]
while publisher.recv(50000): time.sleep(0.05)')");
    ASSERT_TRUE(WaitUntil([] { return IsTcpPortListening(7000); }));
    Source source(MakeClip("in.ts"));
    source.parameter.live = true;
    const auto muxer = VMuxer::CreateInstance(source.parameter, "tcp://127.0.0.1:7000/out.ts");
    ASSERT_TRUE(Feeder(source, *muxer, kFiller).PushesMore(240));  // Over 40 s of the peer's time.

    const auto start = Clock::now();
    muxer->Stop();
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_EQ(source.errors.Count("timed out"), 1u);
}

TEST_P(ConnectedMuxer, GivesUpOpeningToASilentPeer) {
    receiver.Freeze();
    const auto start = Clock::now();
    EXPECT_THAT(OpeningError(source.parameter, receiver.Url()).text, HasSubstr("timed out"));
    EXPECT_GE(Clock::now() - start, 5s);

    std::stop_source cancel;
    source.parameter.cancel = cancel.get_token();
    auto opening = std::async(std::launch::async, [&] { return OpeningError(source.parameter, receiver.Url()); });
    EXPECT_EQ(opening.wait_for(200ms), std::future_status::timeout);
    cancel.request_stop();
    EXPECT_THAT(opening.get().text, HasSubstr("Immediate exit requested"));
}

TEST_P(ConnectedMuxer, CloseCutsAStuckWriteShort) {
    const auto muxer = VMuxer::CreateInstance(source.parameter, receiver.Url());
    receiver.Freeze();
    const Feeder feeder(source, *muxer, kFiller);
    ASSERT_TRUE(WaitUntil([&] { return !feeder.PushesMore(1, 300ms); }));

    const auto start = Clock::now();
    muxer->Close();
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_TRUE(feeder.PushesMore(100));
    EXPECT_THAT(source.errors.All(), IsEmpty());
}

TEST_P(ConnectedMuxer, AStuckPeerFailsAndMeanwhileCostsALiveSourceNeitherTimeNorMemory) {
    source.parameter.live = true;
    const auto muxer = VMuxer::CreateInstance(source.parameter, receiver.Url());
    receiver.Freeze();
    ASSERT_TRUE(Feeder(source, *muxer, kFiller).PushesMore(100));

    // Far more than the sockets hold, however little has been written so far.
    const Packet packet = Padded(source.packets[0], kFiller);
    for (int i = 0; i < 5000; ++i) muxer->PushPacket(packet.Clone());
    EXPECT_LE(av_buffer_get_ref_count(packet->buf), static_cast<int>(Muxer::PacketQueue::kLiveLimit) + 5);

    muxer->Stop();
    EXPECT_THAT(source.errors.All(), testing::ElementsAre(Report{
                                         12, "VMuxer: Write packet failed, error description: Connection timed out"}));
}

TEST_P(ConnectedMuxer, ServesAReceiverThatVanishesAndReturns) {
    const LogCapture log;
    Reports events;
    source.parameter.error_callback = [&](ErrorCode, const std::string&) { events.Add({0, "failed"}); };
    ReconnectingMuxer muxer(source.parameter, receiver.Url(),
                            {.reopened =
                                 [&] {
                                     events.Add({0, "reopened"});
                                 },
                             .reopen_failed =
                                 [&](ErrorCode, const std::string&) {
                                     events.Add({0, "refused"});
                                 }});
    const Feeder feeder(source, muxer);
    ASSERT_TRUE(receiver.WaitForPictures(10));

    const auto vanished = Clock::now();
    receiver.Stop();
    ASSERT_TRUE(events.WaitFor("refused"));
    const size_t lines_before = log.Size();
    EXPECT_TRUE(feeder.PushesMore(40));  // Some twenty attempts.

    receiver.Start();
    ASSERT_TRUE(receiver.WaitForPictures(10));
    const auto outage = Clock::now() - vanished;
    EXPECT_EQ(events.All(), (std::vector<Report>{{0, "failed"}, {0, "refused"}, {0, "reopened"}}));
    // The failure that took it away, and its return: not a line for each attempt.
    const std::vector<Report> lines = log.All();
    EXPECT_LE(lines_before, 4u) << testing::PrintToString(lines);
    ASSERT_EQ(log.Count("is back"), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines.size(), lines_before + 1) << testing::PrintToString(lines);
    int attempts = 0;
    ASSERT_EQ(std::sscanf(lines.back().text.c_str(), "VMuxer: %*s is back, after %d failed", &attempts), 1);
    // Still tried every 50 ms.
    EXPECT_GE(attempts, 10);
    EXPECT_GE(outage, attempts * 50ms);

    // Ending in the middle of an outage.
    receiver.Stop();
    ASSERT_TRUE(events.WaitFor("refused", 2));
    muxer.Stop();
}

}  // namespace
}  // namespace ZEL::Test

/// A live player as a GB/T 28181 device, with sipp and GStreamer as its platform.
#include <random>
#include <regex>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "live_fixture.h"
#include "support/gb_platform.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;

/// Noise makes key frames too large for one packet of the program stream.
void PaintNoisy(AVFrame& picture, int number) {
    PaintNumbered(picture, number);
    std::minstd_rand random;
    std::generate_n(picture.data[0], picture.linesize[0] * picture.height * 3 / 4, std::ref(random));
}

/// Waits for two groups of pictures, and expects them to be an unbroken run of the clip's own.
void ExpectCopyOf(const std::string& clip, const GbReceiver& receiver) {
    ASSERT_TRUE(WaitUntil([&] { return receiver.Pictures().size() >= 20; }));
    const auto sent = ReadClip(clip);
    const auto received = receiver.Pictures();
    for (size_t index = 0; index < 15; ++index) {
        const ClipPicture& expected = sent.at((received.front().number + index) % sent.size());
        EXPECT_EQ(received[index].checksum, expected.checksum) << index;
        EXPECT_TRUE(received[index].metadata) << index;
    }
}

/// The members that a player's callbacks use come first, so that they outlive it.
struct GbEvents {
    Reports events;
    GbRegistrar registrar;
};

class Gb28181 : protected GbEvents, public LivePlayerTest {
protected:
    void SwitchOn(Host& player, const std::string& password = kGbPassword) {
        player->SetGbParameters(kGbDeviceId, kGbPlatformId, "127.0.0.1", kGbPlatformPort, password.c_str(),
                                kGbDevicePort);
        player->GbStreamSwitch(true, Reports::Callback, &events);
    }

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Report& event : events.All()) codes.push_back(event.code);
        return codes;
    }
};

TEST_F(Gb28181, SendsTheStreamUnchangedOverBothTransportsUntilThePlatformHangsUp) {
    {
        const std::string id = "an aircraft whose name is gone";
        host.record.uav_id = id.c_str();
        Play({.width = 640, .height = 360, .paint = PaintNoisy});
    }
    EXPECT_THAT(host.rtp_results.All(), ElementsAre(Report{1, "send rtp open success"}));
    SwitchOn(host);
    ASSERT_TRUE(events.WaitFor("registered"));
    GbCall().Query("Catalog");
    EXPECT_TRUE(registrar.WaitFor("<Name>an aircraft whose name is gone</Name>"));

    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        GbReceiver receiver(9000 + tcp, tcp);
        GbCall call;
        EXPECT_THAT(call.Invite(GbOffer(9000 + tcp, tcp)), HasSubstr("a=sendonly"));
        ExpectCopyOf("major.ts", receiver);

        call.Bye();
        EXPECT_TRUE(WaitUntil([&] {
            const size_t before = receiver.Pictures().size();
            return host.WaitForPictures(15) && receiver.Pictures().size() == before;
        }));
    }

    host->GbStreamSwitch(false, Reports::Callback, &events);
    EXPECT_TRUE(registrar.WaitFor("Expires: 0", 2));
    EXPECT_THAT(Codes(), ElementsAre(17, 19, 18, 19, 18, 16));
    EXPECT_EQ(log.Count(kGbPassword) + events.Count(kGbPassword), 0);
}

TEST_F(Gb28181, APlatformThatDoesNotTakeTheTcpConnectionIsHungUpOnWithTheReason) {
    Play();
    SwitchOn(host);
    ASSERT_TRUE(events.WaitFor("registered"));

    GbCall().Invite(GbOffer(9000, true));
    const auto acknowledged = std::chrono::steady_clock::now();
    ASSERT_TRUE(events.WaitForSize(3) && registrar.WaitFor("BYE sip:"));
    EXPECT_LT(std::chrono::steady_clock::now() - acknowledged, std::chrono::seconds(3));
    EXPECT_THAT(Codes(), ElementsAre(17, 19, 18));
    EXPECT_THAT(events.All().back().text, testing::MatchesRegex("stream stopped: RTP from .* to 127.0.0.1:9000: "
                                                                "Connection refused"));
    EXPECT_EQ(log.Count("to 127.0.0.1:9000: Connection refused"), 1);
}

TEST_F(Gb28181, TheAnswerOverUdpNamesThePortThatTheStreamComesFrom) {
    Play();
    SwitchOn(host);
    ASSERT_TRUE(events.WaitFor("registered"));
    asio::io_context context;
    asio::ip::udp::socket platform(context, {asio::ip::make_address_v4("127.0.0.1"), 9000});

    const std::string messages = GbCall().Invite(GbOffer(9000, false));
    std::smatch answer;
    ASSERT_TRUE(std::regex_search(messages, answer, std::regex("m=video (\\d+) RTP/AVP 96\r?\n")));
    ASSERT_TRUE(WaitUntil([&] { return platform.available() > 0; }));
    std::vector<uint8_t> datagram(platform.available());
    asio::ip::udp::endpoint sender;
    platform.receive_from(asio::buffer(datagram), sender);
    EXPECT_EQ(std::to_string(sender.port()), answer[1].str());
}

TEST_F(Gb28181, AWrongPasswordReachesTheHostAndTheRightOneThenWorks) {
    Play();
    SwitchOn(host, "guess");
    ASSERT_TRUE(events.WaitForSize(1));
    EXPECT_THAT(events.All(), ElementsAre(Report{16, "registration failed: the platform answers 403 Forbidden"}));

    SwitchOn(host);
    ASSERT_TRUE(events.WaitForSize(2));
    host.Close();
    EXPECT_THAT(Codes(), ElementsAre(16, 17));
    EXPECT_TRUE(registrar.WaitFor("Expires: 0", 2));
}

TEST_F(Gb28181, CarriesASourceWithLengthPrefixesAndRegistersOnceItIsOpen) {
    const RtmpServer server(MakeClip("major.ts"));
    ASSERT_TRUE(host.Open(server.Url()));
    SwitchOn(host);
    ASSERT_TRUE(events.WaitFor("registered"));

    const GbReceiver receiver(9000, true);
    GbCall().Invite(GbOffer(9000, true));
    ExpectCopyOf("major.ts", receiver);
}

TEST_F(Gb28181, BelongsToOnePlayerAtATime) {
    Play();
    const UdpSender other_aircraft(MakeClip("other.ts", {.width = 160, .height = 120}), kSubPort);
    Host other(320, 180);
    ASSERT_TRUE(other.Open(other_aircraft.Url()) && other.WaitForPictures());
    EXPECT_THAT(other.rtp_results.All(), ElementsAre(Report{0, "send rtp open fail"}));

    // The first player has not registered, so the second may take over; the first then may not.
    SwitchOn(other);
    ASSERT_TRUE(events.WaitFor("registered"));
    SwitchOn(host);
    EXPECT_THAT(events.All().back(), Field(&Report::text, HasSubstr("another player")));

    const GbReceiver receiver(9000, true);
    GbCall().Invite(GbOffer(9000, true));
    ExpectCopyOf("other.ts", receiver);

    host->GbStreamSwitch(false, nullptr, nullptr);
    host.Close();
    const size_t so_far = receiver.Pictures().size();
    EXPECT_TRUE(WaitUntil([&] { return receiver.Pictures().size() > so_far + 10; }));
    EXPECT_THAT(Codes(), ElementsAre(17, 16, 19));
}

TEST_F(Gb28181, RefusesHevc) {
    Play({.codec = AV_CODEC_ID_HEVC});
    EXPECT_THAT(host.rtp_results.All(), ElementsAre(Report{0, "send rtp open fail"}));
    EXPECT_EQ(log.Count("Gb28181SendRtpPipeline: codec id is error"), 1);
    SwitchOn(host);
    EXPECT_THAT(Codes(), ElementsAre(16));
}

}  // namespace
}  // namespace ZEL::Test

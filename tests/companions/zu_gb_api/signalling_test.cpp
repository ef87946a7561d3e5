/*
 * Drives the `gb_` C interface over local UDP, with `GbRegistrar` as the platform that it
 * registers with and `GbCall` as the platform's side of queries and calls. The fixture subscribes
 * to the library's two callbacks and records what they report, so that tests can wait for an event
 * and then compare the whole sequence. Tests that need a successful registration create the
 * registrar first, then register, and only then place calls.
 */
#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <gmock/gmock.h>

#include "companions/zu_gb_api/zu_gb_api.h"
#include "support/gb_platform.h"
#include "support/recorded.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The callbacks are static functions that get the fixture back through the context pointer given
// at subscription. The destructor's body destroys the server while the recording members still
// exist, since members are destroyed after it.
class GbSignalling : public testing::Test {
protected:
    GbSignalling() {
        gb_env_init();
        // Repeated on purpose: a second initialisation must do no harm.
        gb_env_init();
        gb_add_listener(server);
        const gb_events events{_OnStatus, _OnRequest, this};
        gb_events_listen(&events);
    }
    ~GbSignalling() override { gb_server_destroy(server); }

    void Register() { gb_stream_register(&stream, &platform, &extra); }
    // The comma operator registers first and then returns the result of the wait. A registrar must
    // already be listening.
    [[nodiscard]] bool RegisterAndWait() { return Register(), statuses.WaitFor("registered"); }

    // The name holds markup characters and a non-ASCII one, to test how it is escaped in the
    // catalog.
    gb_stream_info stream{"rtsp", "host", "app", "<翼>", kGbDeviceId};
    gb_platform_info platform{kGbDeviceId,   kGbDevicePort, "127.0.0.1", kGbPlatformPort,
                              kGbPlatformId, kGbPassword,   3600};
    gb_extra_info extra{};

    Reports statuses;  ///< With the flag as their code.
    Reports requests;
    std::function<void()> on_request;
    // Created with the member initialisers, hence before the constructor's body, which adds it as
    // a listener.
    gb_server* server = gb_server_creat();

private:
    static void _OnStatus(void* self, int, int flag, const char* text) {
        static_cast<GbSignalling*>(self)->statuses.Add({flag, text});
    }
    static void _OnRequest(void* context, int request, const gb_device_info* info) {
        auto& self = *static_cast<GbSignalling*>(context);
        // Gives port, SSRC and transport separated by spaces, such as "9000 100000001 1".
        const std::string target = std::string(gb_device_info_get_rtp_dst_port(info)) + ' ' +
                                   std::to_string(gb_device_info_get_rtp_ssrc(info)) + ' ' +
                                   std::to_string(gb_device_info_get_rtp_transport(info));
        // The hook runs before the request is recorded, so once a test sees the record, the hook
        // has returned. Set it before registering.
        if (self.on_request) self.on_request();
        self.requests.Add({request, target});
    }
};

TEST_F(GbSignalling, RenewsKeepsAliveAnswersQueriesAndUnregisters) {
    const GbRegistrar registrar(2);
    // Nothing is registered yet; the call must neither fail nor report anything, as the exact list
    // of statuses below confirms.
    gb_stream_unregister();
    extra.keepalive_seconds = 1;
    ASSERT_TRUE(RegisterAndWait());

    GbCall().Query("Catalog");
    EXPECT_TRUE(registrar.WaitFor("<CmdType>Catalog</CmdType>\r\n<SN>17430</SN>"));
    // The stream's name as numeric character references: 60 and 62 are the angle brackets, 32764
    // is the code point of the character between them.
    EXPECT_TRUE(registrar.WaitFor("<Name>&#60;&#32764;&#62;</Name>"));
    GbCall().Query("DeviceInfo");
    EXPECT_TRUE(registrar.WaitFor("<Channel>1</Channel>"));
    // A kind of query that is not served must be refused with 501.
    GbCall().Query("RecordInfo", 501);
    EXPECT_TRUE(registrar.WaitFor("<CmdType>Keepalive</CmdType>", 2));
    EXPECT_TRUE(registrar.WaitFor("Authorization: Digest", 2));

    gb_stream_unregister();
    gb_stream_unregister();
    EXPECT_TRUE(registrar.WaitFor("Expires: 0", 2));
    // The match is exact, so renewals and the surplus calls to unregister must not show up as
    // statuses of their own.
    EXPECT_THAT(statuses.All(), ElementsAre(Report{1, "registered"}, Report{0, "unregistered"}));
    EXPECT_EQ(registrar.Count("403 Forbidden") + registrar.Count(kGbPassword), 0);
}

TEST_F(GbSignalling, ReportsAPlatformThatIsAwayAndRegistersWhenItIsBack) {
    // Optional, so that the platform can vanish and return in the middle of the test.
    std::optional<GbRegistrar> registrar(std::in_place);
    extra.keepalive_seconds = 1;
    ASSERT_TRUE(RegisterAndWait());
    GbCall().Invite(GbOffer(9000, false));
    ASSERT_TRUE(requests.WaitForSize(1));

    registrar.reset();
    ASSERT_TRUE(statuses.WaitFor("the platform does not answer"));
    // Losing the platform must also stop the call that was running.
    EXPECT_EQ(requests.All().back().code, GB_REQUEST_STOP);
    // While the registration is lost, even the right platform's invitation is refused.
    GbCall().Invite(GbOffer(9000, false), 403);

    registrar.emplace();
    // The first "registered" came with `RegisterAndWait`; what matters here is a second one.
    EXPECT_TRUE(statuses.WaitFor("registered", 2));
}

TEST_F(GbSignalling, ComesBackAfterTheSystemHasRefusedToSend) {
    const GbRegistrar registrar(2);
    ASSERT_TRUE(RegisterAndWait());
    // Drops outgoing UDP from port 5062 inside the system, so that sending itself fails instead of
    // the answer going missing. Needs the right to change packet filter rules.
    Shell("nft 'add table ip t; add chain ip t c { type filter hook output priority 0; udp sport 5062 drop; }'");
    ASSERT_TRUE(statuses.WaitFor("registration failed"));
    // Removes every rule in the network namespace, not just the one added above.
    Shell("nft flush ruleset");
    EXPECT_TRUE(statuses.WaitFor("registered", 2));
}

TEST_F(GbSignalling, ReportsASilentPlatform) {
    asio::io_context context;
    // Holds the port without ever reading from it, so requests get neither an answer nor the
    // port-unreachable error that a closed port would cause.
    const asio::ip::udp::socket silent(context, {asio::ip::udp::v4(), 5060});
    Register();
    EXPECT_TRUE(statuses.WaitFor("the platform does not answer"));
}

TEST_F(GbSignalling, TakesAnotherPortWhenItsOwnIsBusy) {
    const GbRegistrar registrar;
    // Asks for the platform's own port, which the registrar on this machine occupies.
    platform.local_port = kGbPlatformPort;
    EXPECT_TRUE(RegisterAndWait());
}

TEST_F(GbSignalling, NeverAnswersAChallengeThatWouldShowThePassword) {
    // Basic authentication sends the password merely encoded in Base64, so no `Authorization`
    // header at all may follow the challenge.
    const GbRegistrar registrar(3600, "Basic");
    Register();
    ASSERT_TRUE(statuses.WaitFor("the platform answers 401"));
    EXPECT_EQ(registrar.Count("Authorization:"), 0);
}

TEST_F(GbSignalling, RefusesUnusableSettings) {
    using Field = const char* gb_platform_info::*;
    // Each case spoils one setting. The first carries a line break that would begin a header of
    // its own in a SIP message, and 65536 is one above the highest port.
    const std::tuple<Field, const char*, const char*> cases[] = {
        {&gb_platform_info::device_id, "1\r\nVia: x", "the device id"},
        {&gb_platform_info::platform_id, nullptr, "the platform id"},
        {&gb_platform_info::platform_address, "", "the platform's address"},
        {&gb_platform_info::platform_port, "65536", "the platform's port"},
        {&gb_platform_info::local_port, "five", "the local port"},
    };
    for (const auto& [field, value, text] : cases) {
        const char* const good = std::exchange(platform.*field, value);
        Register();
        EXPECT_TRUE(statuses.WaitFor(text)) << text;
        // Restored so that the next case again has a single bad setting.
        platform.*field = good;
    }
}

TEST_F(GbSignalling, ServesOnlyItsPlatformAndOutlivesRubbish) {
    const GbRegistrar registrar;
    ASSERT_TRUE(RegisterAndWait());

    const std::string offer = GbOffer(9000, true);
    // The right id from another address is refused, and so is another id from the default address.
    GbCall({.address = "127.0.0.2"}).Invite(offer, 403);
    GbCall({.id = "34020000002000000002"}).Invite(offer, 403);
    GbCall({.address = "127.0.0.2"}).Query("Catalog", 403);
    GbCall().Invite("v=0\nm=video\n", 488);
    // No call has been accepted so far, so there is none to end.
    GbCall().Bye(481);

    // A query from the right sender, cut short and damaged in a few hundred ways.
    const std::string query =
        std::string("MESSAGE sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5071;branch=z9hG4bK#\r\n") +
        "From: <sip:" + kGbPlatformId + "@b>;tag=#\r\nTo: <sip:a@b>\r\nCall-ID: #\r\n" +
        "CSeq: 1 MESSAGE\r\n\r\n<Query><CmdType>Catalog</CmdType><SN>1</SN></Query>";
    asio::io_context context;
    asio::ip::udp::socket socket(context, asio::ip::udp::v4());
    // Seeded by default, so every run sends the same damage.
    std::minstd_rand random;
    for (size_t place = 0; place < query.size(); ++place) {
        std::string damaged = query;
        damaged[place] = static_cast<char>(random());
        // Gives branch, tag and call id a new value each round, so that the messages do not pass
        // for repeats of one transaction. The digits put in contain no '#', so the loop ends.
        for (size_t at = 0; (at = damaged.find('#')) != damaged.npos;) damaged.replace(at, 1, std::to_string(place));
        // The second datagram is the query cut to its first `place` bytes, which makes it empty in
        // the first round.
        for (const std::string& datagram : {damaged, query.substr(0, place)}) {
            socket.send_to(asio::buffer(datagram), {asio::ip::address_v4::loopback(), 5062});
        }
    }

    EXPECT_THAT(GbCall().Invite(offer), HasSubstr("a=setup:active"));
    ASSERT_TRUE(requests.WaitForSize(1));
    // Exactly one start: none of the refused invitations may have reached the callback.
    EXPECT_THAT(requests.All(), ElementsAre(Report{GB_REQUEST_START, "9000 100000001 1"}));
}

TEST_F(GbSignalling, ANewInvitationReplacesTheRunningOne) {
    const GbRegistrar registrar;
    ASSERT_TRUE(RegisterAndWait());
    GbCall first, second;
    first.Invite(GbOffer(9000, false));
    second.Invite(GbOffer(9002, false));
    EXPECT_TRUE(registrar.WaitFor("BYE sip:"));
    // The second invitation has already ended this call, so its own BYE finds nothing.
    first.Bye(481);
    second.Bye();
    // The order matters: the old call is stopped before the new one starts.
    EXPECT_THAT(requests.All(),
                ElementsAre(Report{GB_REQUEST_START, "9000 100000001 0"}, Report{GB_REQUEST_STOP, "9000 100000001 0"},
                            Report{GB_REQUEST_START, "9002 100000001 0"}, Report{GB_REQUEST_STOP, "9002 100000001 0"}));
}

TEST_F(GbSignalling, UnregistersFromInsideTheRequestCallback) {
    const GbRegistrar registrar;
    // The hook runs on every request, so unregistering is called from inside the start and again
    // from inside any stop that it causes. Neither may block.
    on_request = gb_stream_unregister;
    ASSERT_TRUE(RegisterAndWait());
    GbCall().Invite(GbOffer(9000, false));
    EXPECT_TRUE(registrar.WaitFor("BYE sip:"));
    EXPECT_TRUE(registrar.WaitFor("Expires: 0", 2));
}

}  // namespace
}  // namespace ZEL::Test

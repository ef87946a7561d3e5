/*
 * Connects receivers and senders to local WebRTC servers and checks the error codes, reasons and
 * connection states that the C interface reports. The two wrappers own a handle and collect what
 * its callbacks deliver. Many tests steer the server through the signalling URL, which names a
 * stream, a prepared reply or a file of sed commands that alters the answer. Connecting, sending
 * and noticing a lost peer take time, so those results are awaited by polling and not read at
 * once.
 */
#include <clocale>
#include <future>

#include <gmock/gmock.h>

#include "companions/zu_webrtc/zu_webrtc.h"
#include "platform/owned.h"
#include "support/files.h"
#include "support/peers.h"
#include "support/recorded.h"
#include "support/webrtc_server.h"

namespace ZEL::Test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The pointer must be to a Recorded<int>, because both wrappers register this function with one of
// their own lists.
void RecordState(int state, void* states) {
    static_cast<Recorded<int>*>(states)->Add(state);
}

// The handle is declared last, so it exists before the constructor body registers the callbacks
// and is destroyed before the lists they write to.
struct RtcReceiver {
    RtcReceiver() {
        zu_rtc_reciever_set_connect_state_changed_callback(handle.get(), RecordState, &states);
        // Each packet adds its key flag to the list, so the list's size is also the number of
        // packets received.
        const auto on_packet = [](const uint8_t*, int, uint32_t, int key, void* list) { RecordState(key, list); };
        zu_rtc_reciever_set_packet_callback(handle.get(), on_packet, &keys);
    }
    int Open(const std::string& url) { return zu_rtc_reciever_open(handle.get(), url.c_str()); }
    std::string Error() const { return zu_rtc_reciever_get_error(handle.get()); }

    Recorded<int> states;
    Recorded<int> keys;
    Owned<zu_rtc_reciever, zu_rtc_reciever_destroy> handle{zu_rtc_reciever_create()};
};

struct RtcSender {
    RtcSender() {
        zu_rtc_sender_set_connect_state_changed_callback(handle.get(), RecordState, &states);
        zu_rtc_sender_add_stream(handle.get());
    }
    int Open(const std::string& url) { return zu_rtc_sender_open(handle.get(), url.c_str(), 1500); }
    int Send(const std::string& text) { return zu_rtc_sender_send_string(handle.get(), text.c_str()); }

    Recorded<int> states;
    Owned<zu_rtc_sender, zu_rtc_sender_destroy> handle{zu_rtc_sender_create()};
};

TEST(WebRtc, SaysWhySignallingFails) {
    Shell(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 -keyout own.pem -out "
        "own.pem");
    const WebRtcServer server(8000, "--no-browser");
    const WebRtcServer self_signed(8443, "--no-browser --certificate own.pem");
    const SilentServer silent(8001);
    int replies = 0;
    // Every reply gets a file of its own, named 1, 2 and so on. The whole table is built before
    // the first case runs, so a shared file would hold just the last reply.
    const auto replying = [&](const std::string& reply) {
        WriteFile(std::to_string(++replies), reply);
        return server.SignallingUrl(std::to_string(replies), "play");
    };

    // Nothing listens on port 8002, while port 8001 accepts and never answers. The 500,000
    // brackets arrive whole and fail as content, but the reply of two million characters already
    // fails as a transfer, hence EIO.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"http://127.0.0.1:8002/", ECONNREFUSED, "connect"},
        {"http://127.0.0.1:8001/", ETIMEDOUT, "Timeout"},
        {"https://127.0.0.1:8443/", EKEYREJECTED, "certificate"},
        {"http://127.0.0.1:8000/elsewhere", EACCES, "HTTP status 404"},
        {"file:///etc/passwd", EIO, "Unsupported protocol"},
        {replying(R"({"code": 7, "msg": "no such stream"})"), EACCES, "code 7: no such stream"},
        {replying(R"({"sdp": {}})"), EBADMSG, "not valid SDP"},
        {replying("v=0\r\nm=\r\n"), EBADMSG, "not valid SDP"},
        {replying(""), EBADMSG, "neither"},
        {replying("<html>"), EBADMSG, "neither"},
        {replying(std::string(500'000, '[')), EBADMSG, "neither"},
        {replying(std::string(2'000'000, 'v')), EIO, "signalling failed"},
    };
    for (const auto& [url, code, text] : cases) {
        // A new receiver for each case keeps the error text of one from passing for that of the
        // next.
        RtcReceiver receiver;
        EXPECT_EQ(receiver.Open(url), code) << url;
        EXPECT_THAT(receiver.Error(), HasSubstr(text)) << url;
    }
}

TEST(WebRtc, LeavesTheHostItsSignalsAndLocale) {
    // The variable takes effect when something calls setlocale with an empty name. The process
    // would then leave the "C" locale that is expected at the end.
    setenv("LC_ALL", "C.UTF-8", 1);
    const auto dispositions = [] {
        return Shell("grep -E 'Sig(Ign|Cgt)' /proc/" + std::to_string(getpid()) + "/status");
    };
    // A thread is started and joined before the first reading, so that whatever the C library sets
    // up for its first thread is not blamed on the sender.
    const std::string before = (std::thread([] {}).join(), dispositions());
    EXPECT_EQ(RtcSender().Open("http://127.0.0.1:8002/"), ECONNREFUSED);
    EXPECT_EQ(dispositions(), before);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(WebRtc, SurvivesDamagedAnswers) {
    const WebRtcServer server;
    const char* const edits[] = {
        "s/^a=fingerprint.*/a=fingerprint/",
        "s/^a=setup.*/a=setup/",
        "s/^a=group.*/a=group:BUNDLE x/",
        "s/^a=mid.*/a=mid/",
        "s/^m=video [0-9]+/m=video 0/",
        "s/^(m=[a-z]+ [^ ]+ [^ ]+).*/\\1 x -1 999/",
        "/^m=application/,$d",
        "s/^m=application [0-9]+/m=application 0/",
        "s/^a=(sctp-port|max-message-size|rtpmap|fmtp|rtcp-fb).*/a=\\1/",
        "s/^a=candidate.*/&\\na=candidate\\r\\na=candidate:1 x\\r\\na=ssrc\\r\\na=extmap/",
    };
    // Each is either refused with a reason, or its damage does not matter.
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        // The file is written before either side opens, because the receiver and the sender both
        // name it in their URLs.
        WriteFile("edit.sed", edit);
        RtcReceiver receiver;
        RtcSender sender;
        if (receiver.Open(server.SignallingUrl("edit.sed", "play")) != 0) {
            EXPECT_NE(receiver.Error(), "");
        }
        if (sender.Open(server.SignallingUrl("edit.sed", "push")) == 0) sender.Send("text");
    }
    EXPECT_EQ(RtcReceiver().Open(server.SignallingUrl("bare", "play")), 0);
}

TEST(WebRtc, RefusesAnswersThatItCannotUseOrTrust) {
    const WebRtcServer server;
    // The first edit leaves a well-formed fingerprint that fits no certificate: only the pairs
    // after a colon become 00. Unlike the broken syntax in the test above, it has to be refused
    // for trust.
    const std::pair<const char*, int> cases[] = {
        {"/^a=fingerprint/s/:[0-9A-F]{2}/:00/g", EKEYREJECTED},
        {"s/^a=(recvonly|sendonly)/a=inactive/", EACCES},
        {"s/H264/VP8/", EACCES},
        {"s,H264/90000,H264/0,", EACCES},
        {"s/^(a=group:BUNDLE) /\\1 application1 /", EBADMSG},
    };
    for (const auto& [edit, code] : cases) {
        WriteFile("edit.sed", edit);
        EXPECT_EQ(RtcReceiver().Open(server.SignallingUrl("edit.sed", "play")), code) << edit;
        EXPECT_EQ(RtcSender().Open(server.SignallingUrl("edit.sed", "push")), code) << edit;
    }
}

TEST(WebRtc, ConnectsOverANetworkAdapter) {
    const NetworkLink link("eth0", "10.9.0.1");
    const WebRtcServer server;
    // This deletes the candidates with a loopback address, so the media has to use the adapter.
    WriteFile("edit.sed", "/^a=candidate.* 127/d");
    RtcReceiver receiver;
    ASSERT_EQ(receiver.Open(server.SignallingUrl("edit.sed", "play")), 0) << receiver.Error();
    EXPECT_TRUE(receiver.keys.WaitForSize(10));
}

TEST(WebRtc, SendsLongTextsAndGoesOnAfterRefusedOnes) {
    const WebRtcServer server;
    RtcSender sender;
    EXPECT_EQ(sender.Send("early"), ENOTCONN);
    ASSERT_EQ(sender.Open(server.SignallingUrl("out", "push")), 0);

    const std::string long_text(200'000, 'x');
    // The text channel may not be ready when Open returns, so early attempts can fail. They must
    // not leave a copy queued, since exactly two texts are expected at the end.
    ASSERT_TRUE(WaitUntil([&] { return sender.Send(long_text) == 0; }));
    EXPECT_EQ(sender.Send(std::string(300'000, 'x')), EMSGSIZE);
    // The byte 0xFF cannot occur in UTF-8.
    EXPECT_EQ(sender.Send("\xFF"), EILSEQ);
    EXPECT_EQ(sender.Send("高度"), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.Texts("out").size() == 2; }));
    EXPECT_TRUE(server.Texts("out") == std::vector<std::string>({long_text, "高度"}));
}

TEST(WebRtc, ClosesWhileTextsWaitForAPeerThatHasVanished) {
    WebRtcServer server;
    RtcSender sender;
    ASSERT_EQ(sender.Open(server.SignallingUrl("out", "push")), 0);
    ASSERT_TRUE(WaitUntil([&] { return sender.Send("first") == 0; }));
    // Once the first text has arrived, the channel is known to work, so a refusal after the kill
    // comes from the full queue.
    ASSERT_TRUE(WaitUntil([&] { return !server.Texts("out").empty(); }));

    server.Kill();
    const std::string text(200'000, 'x');
    // Nobody acknowledges anything now, so the texts pile up until the sender refuses another.
    ASSERT_TRUE(WaitUntil([&] { return sender.Send(text) == ENOBUFS; }));
    // Closing has to return even though the waiting texts can no longer be delivered.
    zu_rtc_sender_close(sender.handle.get());
    EXPECT_EQ(sender.Send("late"), ENOTCONN);
}

TEST(WebRtc, TellsAnIdlePeerFromOneThatHasVanished) {
    WebRtcServer vanishing;
    const WebRtcServer staying(8001);
    RtcReceiver idle_receiver, receiver;
    RtcSender idle_sender, sender;
    ASSERT_EQ(idle_receiver.Open(staying.SignallingUrl("pausing", "play")), 0);
    ASSERT_EQ(idle_sender.Open(staying.SignallingUrl("out", "push")), 0);
    ASSERT_EQ(sender.Open(vanishing.SignallingUrl("out", "push")), 0);
    ASSERT_EQ(receiver.Open(vanishing.SignallingUrl("in", "play")), 0);
    ASSERT_TRUE(receiver.keys.WaitForSize(50));
    // A receiver's first packet must belong to a key frame, or it could not start decoding.
    EXPECT_EQ(receiver.keys.All().front(), 1);

    vanishing.Kill();
    // After the start code, 0x65 is the header of an IDR slice.
    const uint8_t slice[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};
    uint32_t timestamp = 0;
    ASSERT_TRUE(WaitUntil([&] {
        // The sender keeps sending while it waits, in steps of 450 / 90000 = 5 ms of media time.
        zu_rtc_sender_send_media(sender.handle.get(), slice, sizeof slice, timestamp += 450, 0);
        return receiver.states.Size() == 2 && sender.states.Size() == 2;
    }));
    // The second state may be ZU_RTC_STATE_DISCONNECTED or one with a higher value.
    EXPECT_THAT(receiver.states.All(), ElementsAre(ZU_RTC_STATE_CONNECTED, testing::Ge(ZU_RTC_STATE_DISCONNECTED)));
    // Each says why it has ended.
    EXPECT_THAT(receiver.Error(), testing::Not(testing::IsEmpty()));
    EXPECT_THAT(std::string(zu_rtc_sender_get_error(sender.handle.get())), testing::Not(testing::IsEmpty()));
    // The idle pair has been open for as long as it took to notice the vanished server, so silence
    // alone must not end a connection.
    EXPECT_THAT(idle_receiver.states.All(), ElementsAre(ZU_RTC_STATE_CONNECTED));
    EXPECT_THAT(idle_sender.states.All(), ElementsAre(ZU_RTC_STATE_CONNECTED));
}

}  // namespace
}  // namespace ZEL::Test

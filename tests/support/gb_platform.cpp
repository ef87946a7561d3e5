#include "support/gb_platform.h"

#include <atomic>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "support/files.h"
#include "support/wait.h"

namespace ZEL::Test {
namespace {

constexpr char kRegistrarLog[] = "registrar.log";

std::string SippCommand(const std::string& name, const std::string& steps) {
    WriteFile(name + ".xml", "<?xml version=\"1.0\"?>\n<scenario name=\"" + name + "\">\n" + steps + "</scenario>\n");
    return "exec sipp -nostdin -sf " + name + ".xml -trace_msg -message_file " + name + ".log ";
}

std::string Reply(const std::string& status, const std::string& header, const std::string& attributes = "") {
    return "<send " + attributes + "><![CDATA[\nSIP/2.0 " + status +
           "\n[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n" + header +
           "\nContent-Length: 0\n\n]]></send>\n";
}

std::string RegistrarCommand(int expires, const std::string& scheme) {
    const std::string challenge = "WWW-Authenticate: " + scheme + R"( realm="3402000000", nonce="9bd055")";
    const std::string steps = R"(<recv request="MESSAGE" optional="true" next="accept"/>
        <recv request="BYE" optional="true" next="accept"/>
        <recv request="REGISTER"/>)" +
                              Reply("401 Unauthorized", challenge) +
                              R"(<recv request="REGISTER"><action><verifyauth assign_to="valid" username=")" +
                              kGbDeviceId + R"(" password=")" + kGbPassword + R"("/></action></recv>
        <nop test="valid" next="accept"/>)" +
                              Reply("403 Forbidden", "Server: sipp", R"(next="end")") + R"(<label id="accept"/>)" +
                              Reply("200 OK", "Expires: " + std::to_string(expires)) + R"(<label id="end"/>)";
    // Renewals come under the same call id, which sipp must not take for stragglers of a finished call.
    return SippCommand("registrar", steps) + "-deadcall_wait 0 -i 127.0.0.1 -p " + kGbPlatformPort;
}

std::string Expect(int status) {
    return R"(<recv response="100" optional="true"/><recv response=")" + std::to_string(status) + "\"/>\n";
}

std::string Body(const std::string& type, const std::string& text) {
    return "Content-Type: " + type + "\nContent-Length: [len]\n\n" + text;
}

std::string NextCallId() {
    static std::atomic<int> count = 0;
    return "call" + std::to_string(++count);
}

std::string ReceiverCommand(const std::string& file, int port, bool tcp) {
    const std::string format = ",media=video,clock-rate=90000,encoding-name=MP1S,payload=96";
    const std::string source = tcp ? "tcpserversrc host=127.0.0.1 port=" + std::to_string(port) +
                                         " ! application/x-rtp-stream" + format + " ! rtpstreamdepay"
                                   : "udpsrc address=127.0.0.1 buffer-size=4000000 port=" + std::to_string(port) +
                                         " caps=application/x-rtp" + format;
    return "exec gst-launch-1.0 -q " + source +
           " ! rtpmp1sdepay ! capssetter caps=video/mpeg,mpegversion=2 ! mpegpsdemux ! video/x-h264"
           " ! filesink buffer-mode=unbuffered location=" +
           file;
}

}  // namespace

GbRegistrar::GbRegistrar(int expires, const std::string& scheme) : _Sipp(RegistrarCommand(expires, scheme)) {
    if (!WaitUntil([&] { return IsUdpPortBound(std::stoi(kGbPlatformPort)) || !_Sipp.Running(); }) ||
        !_Sipp.Running()) {
        throw std::runtime_error("sipp does not start:\n" + _Sipp.Output());
    }
}

size_t GbRegistrar::Count(const std::string& text) const {
    const std::string messages = ReadFile(kRegistrarLog);
    size_t count = 0;
    for (size_t at = 0; (at = messages.find(text, at)) != messages.npos; at += text.size()) ++count;
    return count;
}

bool GbRegistrar::WaitFor(const std::string& text, size_t times) const {
    return WaitUntil([&] { return Count(text) >= times; });
}

GbCall::GbCall(Caller caller) : _Caller(std::move(caller)), _Id(NextCallId()) {}

std::string GbCall::Query(const std::string& command, int status) {
    const std::string xml = "<Query>\n<CmdType>" + command + "</CmdType>\n<SN>17430</SN>\n<DeviceID>" + kGbDeviceId +
                            "</DeviceID>\n</Query>\n";
    return _Run(_Send("MESSAGE", 1, Body("Application/MANSCDP+xml", xml)) + Expect(status));
}

std::string GbCall::Invite(const std::string& sdp, int status) {
    const std::string messages = _Run(_Send("INVITE", 1, Body("application/sdp", sdp)) + Expect(status) +
                                      _Send("ACK", 1, "Content-Length: 0\n"));
    std::smatch tag;
    if (std::regex_search(messages, tag, std::regex("To: .*(;tag=\\w+)"))) _ToTag = tag[1];
    return messages;
}

std::string GbCall::Bye(int status) {
    return _Run(_Send("BYE", 2, "Content-Length: 0\n") + Expect(status));
}

std::string GbCall::_Send(const std::string& method, int sequence, const std::string& rest) const {
    const std::string device = std::string("sip:") + kGbDeviceId + "@3402000000";
    return "<send><![CDATA[\n" + method + ' ' + device + " SIP/2.0\n" +
           "Via: SIP/2.0/UDP [local_ip]:[local_port];branch=[branch]\nFrom: <sip:" + _Caller.id +
           "@3402000000>;tag=1\nTo: <" + device + '>' + (method == "ACK" ? "[peer_tag_param]" : _ToTag) +
           "\nCall-ID: [call_id]\nCSeq: " + std::to_string(sequence) + ' ' + method + "\nContact: <sip:" + _Caller.id +
           "@[local_ip]:[local_port]>\nMax-Forwards: 70\n" + rest + "\n]]></send>\n";
}

std::string GbCall::_Run(const std::string& steps) const {
    Process sipp(SippCommand(_Id, steps) + "-m 1 -r 1000 -cid_str " + _Id + " -i " + _Caller.address +
                 " -p 5070 127.0.0.1:" + kGbDevicePort);
    const int code = sipp.Wait();
    const std::string messages = ReadFile(_Id + ".log");
    if (code != 0) throw std::runtime_error("The call went otherwise:\n" + messages + sipp.Output());
    return messages;
}

std::string GbOffer(int port, bool tcp) {
    return std::string("v=0\no=") + kGbPlatformId +
           " 0 0 IN IP4 127.0.0.1\ns=Play\nc=IN IP4 127.0.0.1\nt=0 0\nm=video " + std::to_string(port) +
           (tcp ? " TCP/RTP/AVP 96 98\na=setup:passive\n" : " RTP/AVP 96 98\n") +
           "a=recvonly\na=rtpmap:96 PS/90000\na=rtpmap:98 H264/90000\ny=0100000001\nf=\n";
}

GbReceiver::GbReceiver(int port, bool tcp)
    : _File("received-" + std::to_string(port) + ".h264"), _Gstreamer(ReceiverCommand(_File, port, tcp)) {
    const auto listens = [&] { return tcp ? IsTcpPortListening(port) : IsUdpPortBound(port); };
    if (!WaitUntil([&] { return listens() || !Running(); }) || !Running()) {
        throw std::runtime_error("GStreamer does not start:\n" + _Gstreamer.Output());
    }
}

std::vector<ClipPicture> GbReceiver::Pictures() const {
    const std::string bytes = ReadFile(_File);
    if (bytes.empty()) return {};
    WriteFile("so-far.h264", bytes);
    auto pictures = ReadClip("so-far.h264");
    if (!pictures.empty()) pictures.pop_back();
    return pictures;
}

}  // namespace ZEL::Test

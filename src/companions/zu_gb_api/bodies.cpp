#include "companions/zu_gb_api/bodies.h"

#include <algorithm>
#include <vector>

#include <asio/ip/address_v4.hpp>

#include "platform/system/unicode.h"

namespace ZEL::Gb {
namespace {

using Words = std::vector<std::string_view>;

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kProgramStreamFormat = "96";
constexpr size_t kSsrcDigits = 10;

Words Split(std::string_view text, std::string_view delimiters) {
    Words pieces;
    for (size_t start = 0; (start = text.find_first_not_of(delimiters, start)) != text.npos;) {
        pieces.push_back(text.substr(start, text.find_first_of(delimiters, start) - start));
        start += pieces.back().size();
    }
    return pieces;
}

/// The words of the lines that matter in an offer. A line of the video section overrides the session's.
struct OfferLines {
    Words name, connection, video, setup, ssrc;

    explicit OfferLines(std::string_view sdp) {
        bool other_media = false;
        for (const std::string_view line : Split(sdp, "\r\n")) {
            const auto take = [&](std::string_view prefix, Words& words) {
                if (line.starts_with(prefix)) words = Split(line.substr(prefix.size()), kBlanks);
            };
            if (line.starts_with("m=")) other_media = !line.starts_with("m=video ");
            take("y=", ssrc);
            if (other_media) continue;
            take("s=", name);
            take("c=", connection);
            take("m=video ", video);
            take("a=setup:", setup);
        }
    }
};

/// The first word inside the first element of this name.
std::string_view ElementWord(std::string_view xml, const std::string& name) {
    const size_t start = xml.find('<' + name + '>');
    if (start == xml.npos) return {};
    xml.remove_prefix(start + name.size() + 2);
    const Words words = Split(xml.substr(0, xml.find('<')), kBlanks);
    return words.empty() ? "" : words.front();
}

/// Platforms expect GB 2312. Plain ASCII with character references is that, whatever the text's language.
std::string Element(const std::string& name, std::string_view text) {
    std::string xml = '<' + name + '>';
    for (const wchar_t c : ToWide(text)) {
        if (c < ' ') continue;
        const bool plain = c <= '~' && c != '<' && c != '>' && c != '&';
        xml += plain ? std::string(1, static_cast<char>(c)) : "&#" + std::to_string(c) + ';';
    }
    return xml + "</" + name + ">\r\n";
}

std::string Document(const std::string& root, std::string_view command, uint32_t serial, const Settings& settings,
                     const std::string& content) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<" + root + ">\r\n" + Element("CmdType", command) +
           Element("SN", std::to_string(serial)) + Element("DeviceID", settings.device_id) + content + "</" + root +
           ">\r\n";
}

std::string Maker(const Settings& settings) {
    return Element("Manufacturer", settings.manufacturer) + Element("Model", settings.model);
}

std::string Catalogue(const Settings& settings) {
    return Element("SumNum", "1") + "<DeviceList Num=\"1\">\r\n<Item>\r\n" + Element("DeviceID", settings.channel_id) +
           Element("Name", settings.name) + Maker(settings) + Element("Owner", "") +
           Element("CivilCode", settings.device_id.substr(0, 6)) + Element("Address", settings.address) +
           Element("Parental", "0") + Element("ParentID", settings.device_id) + Element("RegisterWay", "1") +
           Element("Secrecy", "0") + Element("Status", "ON") + "</Item>\r\n</DeviceList>\r\n";
}

}  // namespace

std::optional<gb_device_info> ParseOffer(std::string_view sdp) {
    const OfferLines lines(sdp);
    const Words& video = lines.video;  // Port, protocol, formats.
    if (lines.name != Words{"Play"} || lines.connection.size() != 3 || video.size() < 3) return std::nullopt;
    if (std::find(video.begin() + 2, video.end(), kProgramStreamFormat) == video.end()) return std::nullopt;

    const bool tcp = video[1] == "TCP/RTP/AVP";
    if (tcp ? lines.setup == Words{"active"} : video[1] != "RTP/AVP") return std::nullopt;

    std::error_code error;
    const auto address = asio::ip::make_address_v4(lines.connection[2], error);
    const auto port = ParseNumber(video[0], UINT16_MAX);
    const auto ssrc = ParseNumber(lines.ssrc.empty() ? "1" : lines.ssrc.front());
    if (error || address.is_unspecified() || port.value_or(0) == 0 || !ssrc) return std::nullopt;
    return gb_device_info{address.to_string(), std::to_string(*port), *ssrc, tcp};
}

std::string MakeAnswer(const Settings& settings, const std::string& local_address, const gb_device_info& target) {
    std::string ssrc = std::to_string(target.ssrc);
    ssrc.insert(0, kSsrcDigits - ssrc.size(), '0');

    std::string sdp = "v=0\r\no=" + settings.channel_id + " 0 0 IN IP4 " + local_address + "\r\n";
    sdp += "s=Play\r\nc=IN IP4 " + local_address + "\r\nt=0 0\r\n";
    // Port 9 is the custom for an end that receives nothing, and for one that connects. A platform may take datagrams
    // only from the port that the answer names.
    const std::string udp_port = std::to_string(settings.rtp_port != 0 ? settings.rtp_port : 9);
    sdp += target.tcp ? "m=video 9 TCP/RTP/AVP 96\r\na=setup:active\r\na=connection:new\r\n"
                      : "m=video " + udp_port + " RTP/AVP 96\r\n";
    return sdp + "a=sendonly\r\na=rtpmap:96 PS/90000\r\ny=" + ssrc + "\r\n";
}

std::string MakeKeepalive(const Settings& settings, uint32_t serial) {
    return Document("Notify", "Keepalive", serial, settings, Element("Status", "OK"));
}

std::optional<std::string> AnswerQuery(const Settings& settings, std::string_view xml) {
    const std::string_view command = ElementWord(xml, "CmdType");
    const auto serial = ParseNumber(ElementWord(xml, "SN"));
    if (xml.find("<Query") == xml.npos || !serial) return std::nullopt;

    std::string content;
    if (command == "Catalog") {
        content = Catalogue(settings);
    } else if (command == "DeviceInfo") {
        content =
            Element("DeviceName", settings.name) + Element("Result", "OK") + Maker(settings) + Element("Channel", "1");
    } else if (command == "DeviceStatus") {
        content = Element("Result", "OK") + Element("Online", "ONLINE") + Element("Status", "OK");
    } else {
        return std::nullopt;
    }
    return Document("Response", command, *serial, settings, content);
}

}  // namespace ZEL::Gb

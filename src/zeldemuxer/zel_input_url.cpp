#include "zeldemuxer/zel_input_url.h"

#include <charconv>

#include "platform/network/network_adapters.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_url.h"
#include "zelcommon/zel_utils.h"

namespace ZEL::Demuxer {
namespace {

/// From 224.0.1.0 to 239.255.255.255; the groups below belong to the local network's own protocols.
bool IsMulticastGroup(const std::string& host) {
    const auto address = Platform::ParseIpv4(host);
    return address && *address >= 0xE0000100 && *address <= 0xEFFFFFFF;
}

}  // namespace

UdpEndpoint SplitUrl(const std::string& url) {
    const auto pieces = SplitAny(url, ":/");
    if (pieces.size() != 3) throw Exception("url invalid", ErrorCode::InvalidParamError, ZEL_HERE);

    UdpEndpoint endpoint{.host = pieces[1]};
    const std::string& port = pieces[2];
    if (std::from_chars(port.data(), port.data() + port.size(), endpoint.port).ec != std::errc{}) {
        throw Exception("url invalid", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    return endpoint;
}

ProtocolClass ClassifyUrl(const std::string& url) {
    if (url.starts_with("udp://")) {
        return IsMulticastGroup(SplitUrl(url).host) ? ProtocolClass::UdpMulticast : ProtocolClass::UdpUnicast;
    }
    if (url.starts_with("rtsp://")) return ProtocolClass::Rtsp;
    if (url.starts_with("rtmp://")) return ProtocolClass::Rtmp;
    if (IsWebRtcUrl(url)) return ProtocolClass::WebRtc;
    return ProtocolClass::File;
}

}  // namespace ZEL::Demuxer

/// What an input's URL says about how it is read.
#pragma once

#include <cstdint>
#include <string>

namespace ZEL::Demuxer {

enum class ProtocolClass : uint32_t {
    UdpMulticast = 1,  ///< Received on every network adapter at once, with fail-over between them.
    UdpUnicast = 2,
    Rtmp = 3,  ///< Re-opened after an error or an end.
    Rtsp = 4,  ///< Re-opened after an error or an end.
    WebRtc = 6,
    File = 7,  ///< Anything else, HTTP included; read on the consumer's thread.
};

/// With any other value FFmpeg chooses.
enum class RtspTransport : uint32_t { Udp = 0, UdpMulticast = 1, Tcp = 2 };

struct UdpEndpoint {
    std::string host;
    uint16_t port = 0;
};

/// Throws `InvalidParamError` unless the URL is a scheme, a host and a port.
UdpEndpoint SplitUrl(const std::string& url);

/// Throws as `SplitUrl` does for a malformed "udp://" URL.
ProtocolClass ClassifyUrl(const std::string& url);

}  // namespace ZEL::Demuxer

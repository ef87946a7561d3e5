/// What an input's URL says about how it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

/// A "udp://[user@]host:port[/path][?options]" URL as FFmpeg's UDP input read it. The host may be empty, an IPv4
/// address, "[IPv6 address]" or a name. Of the options:
/// - "buffer_size": the socket's buffer, in bytes;
/// - "localaddr": for a unicast input the address to take what is sent to, see
///   `Platform::UnicastSocket::Options::local_address`; for a group the adapter to begin with; an input whose
///   "localaddr" is not an address of this machine is refused when it opens, see `CheckAdapterAddress`;
/// - "localport" or "local_port": for a unicast input, the port to bind to in place of the URL's;
/// - "fifo_size": the datagrams that wait for the reader, in 188-byte units, up to 1000000; what does not fit
///   replaces the oldest, as "overrun_nonfatal" asked, which is thus always on;
/// - "reuse=0", "connect=0": the input's own way; "reuse=1" on a unicast port, "connect=1", "timeout", "sources" and
///   "block" are refused;
/// - the others of FFmpeg ("pkt_size", "ttl", "broadcast", "bitrate", "burst_bits", "udplite_coverage") say nothing to
///   an input that reads every datagram whole, and unknown ones are ignored as FFmpeg did.
struct UdpEndpoint {
    std::string host;  ///< Without brackets.
    uint16_t port = 0;
    std::string local_address;
    std::optional<int> buffer_size;
    std::optional<size_t> queue_bytes;
};

/// Throws `InvalidParamError` for a malformed "udp://" URL, also for one that asks for what is not supported; its
/// text says which.
UdpEndpoint SplitUrl(const std::string& url);

/// Throws as `SplitUrl` does for a "udp://" URL.
ProtocolClass ClassifyUrl(const std::string& url);

/// Throws as `SplitUrl` does, for a group's "localaddr" that is an IPv4 address but none of this machine's, where
/// FFmpeg could not join the group either.
void CheckAdapterAddress(const std::string& local_address);

/// Throws as `SplitUrl` does, for a "localaddr" that is not an address of this machine.
[[noreturn]] void RefuseLocalAddress(const std::string& local_address);

}  // namespace ZEL::Demuxer

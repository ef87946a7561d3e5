#include "zeldemuxer/zel_input_url.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <arpa/inet.h>

#include "platform/network/network_adapters.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_url.h"
#include "zelcommon/zel_utils.h"

namespace ZEL::Demuxer {
namespace {

/// The size of the packets that "fifo_size" counts.
constexpr size_t kFifoUnit = 188;
/// 188 MB, 15 s of a 100 Mbit/s stream. The queue fills only while the reader falls behind the link, and what it holds
/// beyond that is only delay for a live picture, in memory that the host's process must have to spare.
constexpr uint64_t kMaxFifoSize = 1'000'000;

/// From 224.0.1.0 to 239.255.255.255; the groups below belong to the local network's own protocols.
bool IsMulticastGroup(const std::string& host) {
    const auto address = Platform::ParseIpv4(host);
    return address && *address >= 0xE0000100 && *address <= 0xEFFFFFFF;
}

[[noreturn]] void Refuse(const std::string& why) {
    throw Exception(why.empty() ? "url invalid" : "url invalid: " + why, ErrorCode::InvalidParamError, ZEL_HERE);
}

template <typename Number>
Number NumberOf(std::string_view text, std::string_view what) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size()) {
        Refuse(Format("%.*s is not a number: %.*s", int(what.size()), what.data(), int(text.size()), text.data()));
    }
    return number;
}

/// FFmpeg's way with a yes or no: a number, or "true" or "false".
bool FlagOf(std::string_view text, std::string_view name) {
    if (text == "true") return true;
    if (text == "false") return false;
    return NumberOf<int>(text, name) != 0;
}

/// Splits the authority into the host and the port.
void SplitHost(std::string_view authority, UdpEndpoint& endpoint) {
    // FFmpeg passes over what comes before an "@", so "@host" names the host.
    if (const auto at = authority.rfind('@'); at != authority.npos) authority.remove_prefix(at + 1);
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == authority.npos) Refuse("");
        endpoint.host = authority.substr(1, close - 1);
        authority.remove_prefix(close + 1);
        if (!authority.starts_with(':')) Refuse("");
        port = authority.substr(1);
    } else {
        const auto colon = authority.find(':');
        if (colon == authority.npos) Refuse("");
        endpoint.host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    endpoint.port = NumberOf<uint16_t>(port, "the port");
    in6_addr ipv6{};
    if (inet_pton(AF_INET6, endpoint.host.c_str(), &ipv6) == 1 && IN6_IS_ADDR_MULTICAST(&ipv6)) {
        Refuse("an IPv6 multicast group is not supported");
    }
}

void ApplyOption(std::string_view name, std::string_view value, UdpEndpoint& endpoint) {
    const bool multicast = IsMulticastGroup(endpoint.host);
    if (name == "buffer_size") {
        endpoint.buffer_size = NumberOf<int>(value, name);
    } else if (name == "localaddr") {
        endpoint.local_address = value;
    } else if (name == "localport" || name == "local_port") {
        // A group's port is its own.
        if (!multicast) endpoint.port = NumberOf<uint16_t>(value, name);
    } else if (name == "fifo_size") {
        const auto packets = NumberOf<uint64_t>(value, name);
        if (packets > kMaxFifoSize) {
            Refuse(Format("fifo_size is above %llu (%llu MB): %.*s", static_cast<unsigned long long>(kMaxFifoSize),
                          static_cast<unsigned long long>(kMaxFifoSize * kFifoUnit / 1'000'000), int(value.size()),
                          value.data()));
        }
        endpoint.queue_bytes = static_cast<size_t>(packets) * kFifoUnit;
    } else if (name == "reuse" || name == "reuse_socket") {
        if (FlagOf(value, name) && !multicast) Refuse("a unicast port is shared with no other socket (reuse)");
    } else if (name == "connect") {
        if (FlagOf(value, name)) Refuse("connect is not supported");
    } else if (name == "timeout" || name == "sources" || name == "block") {
        Refuse(std::string(name) + " is not supported");
    }
}

}  // namespace

UdpEndpoint SplitUrl(const std::string& url) {
    std::string_view rest(url);
    const auto scheme = rest.find("://");
    if (scheme == rest.npos) Refuse("");
    rest.remove_prefix(scheme + 3);
    std::string_view query;
    if (const auto question = rest.find('?'); question != rest.npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    // A path means nothing to UDP.
    if (const auto slash = rest.find('/'); slash != rest.npos) rest = rest.substr(0, slash);

    UdpEndpoint endpoint;
    SplitHost(rest, endpoint);
    for (const std::string& option : SplitAny(query, "&")) {
        const auto equals = option.find('=');
        const std::string_view name = std::string_view(option).substr(0, equals);
        ApplyOption(name, equals == option.npos ? "1" : std::string_view(option).substr(equals + 1), endpoint);
    }
    return endpoint;
}

void CheckAdapterAddress(const std::string& local_address) {
    const auto address = Platform::ParseIpv4(local_address);
    if (!address) return;
    const auto locals = Platform::ListLocalAddresses();
    const auto has = [&](const Platform::LocalAddress& local) { return local.address == *address; };
    if (std::ranges::none_of(locals, has)) RefuseLocalAddress(local_address);
}

void RefuseLocalAddress(const std::string& local_address) {
    Refuse("localaddr " + local_address + " is not an address of this machine");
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

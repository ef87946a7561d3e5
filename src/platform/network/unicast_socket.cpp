#include "platform/network/unicast_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <arpa/inet.h>
#include <netdb.h>

#include "platform/owned.h"

namespace ZEL::Platform {
namespace {

std::optional<in6_addr> ParseIpv6(const std::string& host) {
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1) return std::nullopt;
    return address;
}

uint32_t Resolve(const std::string& host) {
    if (host.empty()) return INADDR_ANY;
    if (const auto address = ParseIpv4(host)) return *address;
    const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_DGRAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        throw std::system_error(ENXIO, std::generic_category());
    const Owned<addrinfo, freeaddrinfo> list(found);
    return ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
}

}  // namespace

bool UnicastScope::Admits(uint32_t source, unsigned adapter_index, uint32_t to) const {
    if (sender && source != *sender) return false;
    if (destination && to != *destination) return false;
    return adapters.empty() || std::ranges::find(adapters, adapter_index) != adapters.end();
}

UnicastScope ScopeOf(uint32_t host, std::span<const LocalAddress> locals) {
    if (host == INADDR_ANY) return {};
    // What this machine sends to itself arrives through the loopback, whichever of its addresses it is sent to.
    std::vector<unsigned> loopbacks;
    for (const LocalAddress& local : locals) {
        if (local.loopback) loopbacks.push_back(local.adapter_index);
    }
    if (host >> IN_CLASSA_NSHIFT == IN_LOOPBACKNET) return {.destination = host, .adapters = loopbacks};
    if (host == INADDR_BROADCAST) return {.destination = host};
    for (const LocalAddress& local : locals) {
        if (local.address == host) {
            loopbacks.push_back(local.adapter_index);
            return {.destination = host, .adapters = loopbacks};
        }
        if (local.broadcast == host) return {.destination = host, .adapters = {local.adapter_index}};
    }
    return {.sender = host};
}

/// With a local address, the socket takes what is sent to that; a host that is not one of this machine's is then the
/// only sender.
UnicastScope ScopeOf(const UnicastSocket::Options& options) {
    const std::vector<LocalAddress> locals = ListLocalAddresses();
    UnicastScope scope = ScopeOf(Resolve(options.host), locals);
    if (options.local_address.empty()) return scope;
    const std::optional<uint32_t> sender = scope.sender;
    scope = ScopeOf(Resolve(options.local_address), locals);
    // What is no address of this machine names only a sender, and nothing would ever be sent to it here.
    if (scope.sender) throw std::system_error(EADDRNOTAVAIL, std::generic_category());
    if (sender) scope.sender = sender;
    return scope;
}

UnicastSocket::UnicastSocket(const Options& options)
    : UnicastSocket(ParseIpv6(options.local_address.empty() ? options.host : options.local_address),
                    ParseIpv6(options.host) ? UnicastScope{} : ScopeOf(options), options) {}

UnicastSocket::UnicastSocket(std::optional<in6_addr> ipv6, UnicastScope scope, const Options& options)
    : _Scope(std::move(scope)), _Socket(ipv6 ? AF_INET6 : AF_INET, options.buffer_size) {
    // Neither SO_REUSEADDR nor SO_REUSEPORT: with either, anybody's socket could be bound beside this one and take
    // datagrams away from it, and so could a second player of the same port.
    if (ipv6) {
        _Socket.Bind(*ipv6, options.port);
    } else {
        _Socket.Bind(INADDR_ANY, options.port);
    }
}

int UnicastSocket::Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
    return ReceiveOne(*this, buffer, timeout);
}

int UnicastSocket::Receive(std::span<DatagramSlot> slots, std::chrono::milliseconds timeout) {
    const int count = _Socket.Receive(slots, timeout);
    for (DatagramSlot& slot : slots.first(std::max(count, 0))) {
        if (_Scope.Admits(slot.arrival.source, slot.arrival.adapter_index, slot.arrival.destination)) continue;
        slot.arrival.refused = true;
        slot.size = 0;
    }
    return count;
}

}  // namespace ZEL::Platform

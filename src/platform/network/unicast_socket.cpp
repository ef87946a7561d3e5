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

uint32_t Resolve(const std::string& host) {
    if (host.empty() || host == "@") return INADDR_ANY;
    if (const auto address = ParseIpv4(host)) return *address;
    const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_DGRAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        throw std::system_error(ENXIO, std::generic_category());
    const Owned<addrinfo, freeaddrinfo> list(found);
    return ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
}

/// The adapter that a datagram came through, when the socket asked to be told.
unsigned ArrivalAdapter(msghdr& message) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo information{};
        std::memcpy(&information, CMSG_DATA(header), sizeof information);
        return static_cast<unsigned>(information.ipi_ifindex);
    }
    return 0;
}

}  // namespace

bool UnicastScope::Admits(uint32_t source, unsigned adapter_index) const {
    if (sender && source != *sender) return false;
    return adapters.empty() || std::ranges::find(adapters, adapter_index) != adapters.end();
}

UnicastScope ScopeOf(uint32_t host, std::span<const LocalAddress> locals) {
    if (host == INADDR_ANY) return {};
    // What this machine sends to itself arrives through the loopback, whichever of its addresses it is sent to.
    std::vector<unsigned> loopbacks;
    for (const LocalAddress& local : locals) {
        if (local.loopback) loopbacks.push_back(local.adapter_index);
    }
    if (host >> IN_CLASSA_NSHIFT == IN_LOOPBACKNET) return {.bound_address = host, .adapters = loopbacks};
    if (host == INADDR_BROADCAST) return {.bound_address = host};
    for (const LocalAddress& local : locals) {
        if (local.address == host) {
            loopbacks.push_back(local.adapter_index);
            return {.bound_address = host, .adapters = loopbacks};
        }
        if (local.broadcast == host) return {.bound_address = host, .adapters = {local.adapter_index}};
    }
    return {.sender = host};
}

UnicastSocket::UnicastSocket(const Options& options)
    : UnicastSocket(ScopeOf(Resolve(options.host), ListLocalAddresses()), options) {}

UnicastSocket::UnicastSocket(UnicastScope scope, const Options& options)
    : _Scope(std::move(scope)), _Socket(options.buffer_size) {
    // Neither SO_REUSEADDR nor SO_REUSEPORT: with either, anybody's socket could be bound beside this one and take
    // datagrams away from it, and so could a second player of the same port.
    if (!_Scope.adapters.empty()) _Socket.SetOption(IPPROTO_IP, IP_PKTINFO, 1);
    // Bound to an address, the system itself drops what is sent to the machine's other addresses.
    _Socket.Bind(_Scope.bound_address, options.port);
}

int UnicastSocket::Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
    if (!_Socket.WaitReadable(timeout)) return 0;
    sockaddr_in source{};
    iovec data{.iov_base = buffer.data(), .iov_len = buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{.msg_name = &source,
                   .msg_namelen = sizeof source,
                   .msg_iov = &data,
                   .msg_iovlen = 1,
                   .msg_control = control,
                   .msg_controllen = sizeof control};
    const int size = _Socket.Receive(message);
    if (size <= 0) return size;
    return _Scope.Admits(ntohl(source.sin_addr.s_addr), ArrivalAdapter(message)) ? size : 0;
}

}  // namespace ZEL::Platform

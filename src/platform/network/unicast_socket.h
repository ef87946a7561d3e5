#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/network/datagram_socket.h"
#include "platform/network/network_adapters.h"

namespace ZEL::Platform {

/// Whose datagrams a unicast input takes.
struct UnicastScope {
    std::optional<uint32_t> destination;  ///< Only datagrams sent to this address.
    std::optional<uint32_t> sender;       ///< Only datagrams from this host.
    std::vector<unsigned> adapters;       ///< Only datagrams that arrive through these; through any when empty.

    bool Admits(uint32_t source, unsigned adapter_index, uint32_t destination) const;
};

/// What the host of an input's URL names:
/// - 0.0.0.0: every adapter and every sender;
/// - a loopback address: this machine alone;
/// - an address of one adapter: what comes through that adapter to that address, and from this machine;
/// - the broadcast address of one adapter's network, or 255.255.255.255: what is sent to that address;
/// - any other: what that host sends, through any adapter.
UnicastScope ScopeOf(uint32_t host, std::span<const LocalAddress> locals);

/// Receives the datagrams of one port that the host of an input's URL names, see `ScopeOf`, and drops the others. It
/// is bound to every address, so that it sees, and can tell of, what is sent to the machine's other addresses, and it
/// shares its port with no other socket, so no other program, whoever runs it, can take what it receives. One thread
/// at a time uses it.
class UnicastSocket {
public:
    struct Options {
        /// A dotted address, an IPv6 address, or a name; empty for 0.0.0.0. An IPv6 socket takes what is sent to its
        /// address, or with "::" what is sent to any, IPv4 too.
        std::string host;
        uint16_t port = 0;
        int buffer_size = 0;  ///< Bytes; the system may grant fewer.
        /// The address to take what is sent to, as `host` says it, in place of the one that `host` names; `host`
        /// then names only the sender, if it names one.
        std::string local_address;
    };

    /// Throws `std::system_error`: `EADDRINUSE` when another socket has the port, `ENXIO` for a name that cannot be
    /// resolved, `EADDRNOTAVAIL` for a local address that is not one of this machine's.
    explicit UnicastSocket(const Options& options);

    /// Takes one datagram and returns its size, 0 when none came in time or it was dropped, or a negated `errno` value.
    int Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout);
    /// As `DatagramSocket::Receive`; a datagram that the scope drops is told with `refused` set.
    int Receive(std::span<DatagramSlot> slots, std::chrono::milliseconds timeout);

    /// See `DatagramSocket::GrantedBuffer`.
    int GrantedBuffer() const { return _Socket.GrantedBuffer(); }

private:
    UnicastSocket(std::optional<in6_addr> ipv6, UnicastScope scope, const Options& options);

    const UnicastScope _Scope;
    DatagramSocket _Socket;
};

}  // namespace ZEL::Platform

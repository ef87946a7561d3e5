#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/network/datagram_socket.h"

namespace ZEL::Platform {

/// Receives one multicast group from one network adapter only. Other sockets may share its port, as the receivers of a
/// group must, and it takes none of their groups. One thread at a time uses it.
class MulticastSocket {
public:
    struct Options {
        std::string group;
        uint16_t port = 0;
        unsigned adapter_index = 0;  ///< 0 lets the routing table choose.
        int buffer_size = 0;         ///< Bytes; the system may grant fewer.
    };

    /// Throws `std::system_error`.
    explicit MulticastSocket(const Options& options);

    /// Takes one datagram and returns its size, 0 when none came in time, or a negated `errno` value.
    int Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout);
    /// As `DatagramSocket::Receive`.
    int Receive(std::span<DatagramSlot> slots, std::chrono::milliseconds timeout) {
        return _Socket.Receive(slots, timeout);
    }

    /// See `DatagramSocket::GrantedBuffer`.
    int GrantedBuffer() const { return _Socket.GrantedBuffer(); }

private:
    DatagramSocket _Socket;
};

}  // namespace ZEL::Platform

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include <netinet/in.h>
#include <sys/socket.h>

namespace ZEL::Platform {

/// What the system tells of a datagram beside its bytes. Addresses are IPv4 in host byte order, 0 for IPv6.
struct DatagramArrival {
    uint32_t source = 0;
    uint16_t source_port = 0;
    uint32_t destination = 0;    ///< The address that it was sent to, as its header says.
    unsigned adapter_index = 0;  ///< What it came through.
    /// How many datagrams the system has dropped for this socket so far, its buffer being full; unknown when the
    /// system has dropped none yet.
    std::optional<uint32_t> dropped;
    /// Left out by the socket's scope: its bytes are not the stream's.
    bool refused = false;
};

/// Room for one datagram, and what came.
struct DatagramSlot {
    std::span<uint8_t> buffer;
    int size = 0;  ///< Of the datagram; 0 for one that the scope refused.
    DatagramArrival arrival;
};

/// A UDP socket of our own, IPv4 or IPv6, that shares its port with no other, unless told to, and whose waits end in
/// time for a stop. One thread at a time uses it.
class DatagramSocket {
public:
    /// `family` is AF_INET or AF_INET6. `buffer_size` is in bytes; the system may grant fewer, see `GrantedBuffer`.
    /// Throws `std::system_error`.
    DatagramSocket(int family, int buffer_size);
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    /// Throws `std::system_error`.
    template <typename Value>
    void SetOption(int level, int option, const Value& value) {
        _Checked(setsockopt(_Socket, level, option, &value, sizeof value));
    }

    /// The bytes that the system holds for the socket, as it reports them: twice what it grants to the datagrams.
    int GrantedBuffer() const;

    /// `address` in host byte order. Throws `std::system_error`; `EADDRINUSE` when another socket has the port.
    void Bind(uint32_t address, uint16_t port);
    /// The same for an IPv6 socket.
    void Bind(const in6_addr& address, uint16_t port);

    /// The most datagrams that one `Receive` takes.
    static constexpr size_t kMaxBatch = 32;

    /// Takes the datagrams that are there, up to one for each slot and `kMaxBatch`, waiting up to `timeout` when none
    /// is: how many it took, 0 when none came, or a negated `errno` value. A burst costs one call to the system for
    /// each batch.
    int Receive(std::span<DatagramSlot> slots, std::chrono::milliseconds timeout);

private:
    static int _Checked(int result);
    bool _WaitReadable(std::chrono::milliseconds timeout) const;
    int _Receive(std::span<DatagramSlot> slots);

    const int _Family;
    int _Socket;
};

/// One datagram from a socket of any kind: its size, 0 when none came in time or it was refused, or a negated `errno`
/// value.
template <typename Socket>
int ReceiveOne(Socket& socket, std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
    DatagramSlot slot{.buffer = buffer};
    const int count = socket.Receive(std::span(&slot, 1), timeout);
    return count > 0 ? slot.size : count;
}

}  // namespace ZEL::Platform

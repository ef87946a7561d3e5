#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include <sys/socket.h>

namespace ZEL::Platform {

/// An IPv4 UDP socket of our own that shares its port with no other, unless told to, and whose waits end in time for
/// a stop. One thread at a time uses it.
class DatagramSocket {
public:
    /// `buffer_size` is in bytes; the system may grant fewer. Throws `std::system_error`.
    explicit DatagramSocket(int buffer_size);
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    /// Throws `std::system_error`.
    template <typename Value>
    void SetOption(int level, int option, const Value& value) {
        _Checked(setsockopt(_Socket, level, option, &value, sizeof value));
    }

    /// `address` in host byte order. Throws `std::system_error`; `EADDRINUSE` when another socket has the port.
    void Bind(uint32_t address, uint16_t port);

    /// Waits until a datagram can be read. False when none came in time.
    bool WaitReadable(std::chrono::milliseconds timeout) const;

    /// Takes one datagram: its size, 0 when there was none after all, or a negated `errno` value.
    int Receive(std::span<uint8_t> buffer);
    /// The same, and where it came from and what came with it.
    int Receive(msghdr& message);

private:
    static int _Checked(int result);

    int _Socket;
};

}  // namespace ZEL::Platform

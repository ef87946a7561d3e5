#include "platform/network/datagram_socket.h"

#include <cerrno>
#include <system_error>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

namespace ZEL::Platform {
namespace {

int ReceiveResult(ssize_t size) {
    if (size >= 0) return static_cast<int>(size);
    return errno == EAGAIN || errno == EINTR ? 0 : -errno;
}

}  // namespace

DatagramSocket::DatagramSocket(int buffer_size)
    : _Socket(_Checked(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))) {
    // Only a privileged process may exceed the system's limit.
    if (setsockopt(_Socket, SOL_SOCKET, SO_RCVBUFFORCE, &buffer_size, sizeof buffer_size) != 0) {
        setsockopt(_Socket, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    }
}

DatagramSocket::~DatagramSocket() {
    close(_Socket);
}

void DatagramSocket::Bind(uint32_t address, uint16_t port) {
    const sockaddr_in local{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(address)}};
    _Checked(bind(_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof local));
}

bool DatagramSocket::WaitReadable(std::chrono::milliseconds timeout) const {
    pollfd readable{.fd = _Socket, .events = POLLIN};
    return poll(&readable, 1, static_cast<int>(timeout.count())) > 0;
}

int DatagramSocket::Receive(std::span<uint8_t> buffer) {
    return ReceiveResult(recv(_Socket, buffer.data(), buffer.size(), 0));
}

int DatagramSocket::Receive(msghdr& message) {
    return ReceiveResult(recvmsg(_Socket, &message, 0));
}

int DatagramSocket::_Checked(int result) {
    if (result < 0) throw std::system_error(errno, std::generic_category());
    return result;
}

}  // namespace ZEL::Platform

#include "platform/network/multicast_socket.h"

#include <system_error>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

namespace ZEL::Platform {
namespace {

int Checked(int result) {
    if (result < 0) throw std::system_error(errno, std::generic_category());
    return result;
}

template <typename Value>
int SetOption(int socket, int level, int option, const Value& value) {
    return setsockopt(socket, level, option, &value, sizeof value);
}

}  // namespace

std::optional<uint32_t> ParseIpv4(const std::string& text) {
    in_addr address{};
    if (!inet_aton(text.c_str(), &address)) return std::nullopt;
    return ntohl(address.s_addr);
}

MulticastSocket::MulticastSocket() : _Socket(Checked(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))) {}

// Delegating makes the destructor close the socket when joining fails.
MulticastSocket::MulticastSocket(const Options& options) : MulticastSocket() {
    _Join(options);
}

MulticastSocket::~MulticastSocket() {
    close(_Socket);
}

int MulticastSocket::Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
    pollfd readable{.fd = _Socket, .events = POLLIN};
    if (poll(&readable, 1, static_cast<int>(timeout.count())) <= 0) return 0;
    const ssize_t size = recv(_Socket, buffer.data(), buffer.size(), 0);
    if (size >= 0) return static_cast<int>(size);
    return errno == EAGAIN || errno == EINTR ? 0 : -errno;
}

void MulticastSocket::_Join(const Options& options) {
    Checked(SetOption(_Socket, SOL_SOCKET, SO_REUSEADDR, 1));
    // Only a privileged process may exceed the system's limit.
    if (SetOption(_Socket, SOL_SOCKET, SO_RCVBUFFORCE, options.buffer_size) != 0) {
        SetOption(_Socket, SOL_SOCKET, SO_RCVBUF, options.buffer_size);
    }
    // Linux hands a group's datagrams to every socket on the port, whichever adapter joined it.
    Checked(SetOption(_Socket, IPPROTO_IP, IP_MULTICAST_ALL, 0));

    const in_addr group{htonl(ParseIpv4(options.group).value_or(INADDR_NONE))};
    const sockaddr_in local{.sin_family = AF_INET, .sin_port = htons(options.port), .sin_addr = group};
    Checked(bind(_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof local));
    const ip_mreqn membership{.imr_multiaddr = group, .imr_ifindex = static_cast<int>(options.adapter_index)};
    Checked(SetOption(_Socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, membership));
}

}  // namespace ZEL::Platform

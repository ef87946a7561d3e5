#include "platform/network/multicast_socket.h"

#include <arpa/inet.h>

#include "platform/network/network_adapters.h"

namespace ZEL::Platform {

MulticastSocket::MulticastSocket(const Options& options) : _Socket(AF_INET, options.buffer_size) {
    _Socket.SetOption(SOL_SOCKET, SO_REUSEADDR, 1);
    // Linux hands a group's datagrams to every socket on the port, whichever adapter joined it.
    _Socket.SetOption(IPPROTO_IP, IP_MULTICAST_ALL, 0);

    // Bound to the group, the socket takes no other group's datagrams, nor those sent to this machine's own address.
    const uint32_t group = ParseIpv4(options.group).value_or(INADDR_NONE);
    _Socket.Bind(group, options.port);
    const ip_mreqn membership{.imr_multiaddr = {htonl(group)}, .imr_ifindex = static_cast<int>(options.adapter_index)};
    _Socket.SetOption(IPPROTO_IP, IP_ADD_MEMBERSHIP, membership);
}

int MulticastSocket::Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
    return ReceiveOne(*this, buffer, timeout);
}

}  // namespace ZEL::Platform

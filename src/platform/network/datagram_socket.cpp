/*
 * Wraps a non-blocking UDP socket that takes datagrams in batches. A receive first tries without
 * waiting, polls only when nothing is there, and then tries once more. Each datagram fills one of
 * the caller's slots with its bytes and size, and with what the control messages and the source
 * address tell of its arrival. Failures while setting up are thrown, whereas failures while
 * receiving come back as negative numbers.
 */
#include "platform/network/datagram_socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

namespace ZEL::Platform {
namespace {

// Reads `errno`, so no other call may come between the receive and this. An empty queue and an
// interrupted call both count as nothing received.
int ReceiveResult(ssize_t size) {
    if (size >= 0) return static_cast<int>(size);
    return errno == EAGAIN || errno == EINTR ? 0 : -errno;
}

template <typename Value>
Value Data(const cmsghdr& header) {
    Value value{};
    // Copied, because control data need not be aligned for `Value`.
    std::memcpy(&value, CMSG_DATA(&header), sizeof value);
    return value;
}

void ReadControl(msghdr& message, DatagramArrival& arrival) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SO_RXQ_OVFL) {
            // A running total, not the loss since the last datagram: 5 and then 8 means that three
            // more were dropped.
            arrival.dropped = Data<uint32_t>(*header);
        } else if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            const auto information = Data<in_pktinfo>(*header);
            arrival.adapter_index = static_cast<unsigned>(information.ipi_ifindex);
            // `ipi_addr` is the destination in the header, so a group's address for multicast;
            // `ipi_spec_dst` would be the local address.
            arrival.destination = ntohl(information.ipi_addr.s_addr);
        } else if (header->cmsg_level == IPPROTO_IPV6 && header->cmsg_type == IPV6_PKTINFO) {
            arrival.adapter_index = Data<in6_pktinfo>(*header).ipi6_ifindex;
        }
    }
}

}  // namespace

DatagramSocket::DatagramSocket(int family, int buffer_size)
    : _Family(family), _Socket(_Checked(socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))) {
    // Only a privileged process may exceed the system's limit.
    if (setsockopt(_Socket, SOL_SOCKET, SO_RCVBUFFORCE, &buffer_size, sizeof buffer_size) != 0) {
        // Linux cuts a larger request to its limit without an error. The result is not checked
        // here; `GrantedBuffer` tells what came of it.
        setsockopt(_Socket, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    }
    // What a full buffer costs is told with every datagram that follows.
    SetOption(SOL_SOCKET, SO_RXQ_OVFL, 1);
    // Nothing similar is requested for IPv6, where `adapter_index` stays 0 unless the owner sets
    // the option for packet information.
    if (family == AF_INET) SetOption(IPPROTO_IP, IP_PKTINFO, 1);
}

DatagramSocket::~DatagramSocket() {
    close(_Socket);
}

int DatagramSocket::GrantedBuffer() const {
    int size = 0;
    socklen_t length = sizeof size;
    return getsockopt(_Socket, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0 ? size : 0;
}

void DatagramSocket::Bind(uint32_t address, uint16_t port) {
    const sockaddr_in local{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(address)}};
    _Checked(bind(_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof local));
}

void DatagramSocket::Bind(const in6_addr& address, uint16_t port) {
    const sockaddr_in6 local{.sin6_family = AF_INET6, .sin6_port = htons(port), .sin6_addr = address};
    // An `in6_addr` is already in network byte order, so only the port is converted.
    _Checked(bind(_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof local));
}

bool DatagramSocket::_WaitReadable(std::chrono::milliseconds timeout) const {
    pollfd readable{.fd = _Socket, .events = POLLIN};
    // Error conditions on the socket count as readable too, and the receive that follows reports
    // them. An interrupted wait counts as a timeout, so it can end early. A negative timeout waits
    // without limit.
    return poll(&readable, 1, static_cast<int>(timeout.count())) > 0;
}

int DatagramSocket::Receive(std::span<DatagramSlot> slots, std::chrono::milliseconds timeout) {
    // An error is not 0 either and returns at once, without a wait.
    if (const int count = _Receive(slots); count != 0) return count;
    return _WaitReadable(timeout) ? _Receive(slots) : 0;
}

int DatagramSocket::_Receive(std::span<DatagramSlot> slots) {
    using Control = std::array<char, CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(uint32_t))>;
    // With 40 slots, 32 are used and the last 8 stay untouched.
    const size_t count = std::min(slots.size(), kMaxBatch);
    std::array<sockaddr_storage, kMaxBatch> sources;
    std::array<iovec, kMaxBatch> data;
    // The CMSG macros read headers in place, hence the alignment. `CMSG_SPACE` rounds up to it, so
    // every element of the array is aligned, and the room for IPv6 packet information also holds
    // the smaller IPv4 one.
    alignas(cmsghdr) std::array<Control, kMaxBatch> controls;
    std::array<mmsghdr, kMaxBatch> messages;
    for (size_t index = 0; index < count; ++index) {
        data[index] = {.iov_base = slots[index].buffer.data(), .iov_len = slots[index].buffer.size()};
        messages[index] = {.msg_hdr = {.msg_name = &sources[index],
                                       .msg_namelen = sizeof sources[index],
                                       .msg_iov = &data[index],
                                       .msg_iovlen = 1,
                                       .msg_control = controls[index].data(),
                                       .msg_controllen = sizeof controls[index]}};
    }
    const int taken = ReceiveResult(recvmmsg(_Socket, messages.data(), static_cast<unsigned>(count), 0, nullptr));
    // A negative result skips the loop and is returned as it is.
    for (int index = 0; index < taken; ++index) {
        DatagramSlot& slot = slots[index];
        // Counts the bytes stored: a datagram longer than its buffer is cut to fit.
        slot.size = static_cast<int>(messages[index].msg_len);
        // Slots are reused, and a control message that is absent this time must not leave an old
        // value behind.
        slot.arrival = {};
        ReadControl(messages[index].msg_hdr, slot.arrival);
        if (_Family != AF_INET) continue;
        const auto& from = reinterpret_cast<const sockaddr_in&>(sources[index]);
        slot.arrival.source = ntohl(from.sin_addr.s_addr);
        slot.arrival.source_port = ntohs(from.sin_port);
    }
    return taken;
}

int DatagramSocket::_Checked(int result) {
    // `errno` is still that of the call whose result was passed in.
    if (result < 0) throw std::system_error(errno, std::generic_category());
    return result;
}

}  // namespace ZEL::Platform

/*
 * Checks which datagrams the unicast and multicast sockets accept, first as a decision over a
 * table of addresses and then with real sockets. PlainSocket plays the other programs: it competes
 * for the port and sends the test texts, while NextDatagram polls the socket under test. Datagrams
 * are taken in order of arrival, so the tests of filtering send an unwanted one first and expect
 * the wanted one. The receiving socket has to be open before anything is sent to it.
 */
#include <cerrno>
#include <optional>
#include <system_error>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <net/if.h>
#include <unistd.h>

#include "platform/network/multicast_socket.h"
#include "platform/network/unicast_socket.h"
#include "support/peers.h"
#include "support/process.h"
#include "support/wait.h"

namespace ZEL::Platform {
namespace {

using Test::NetworkLink;
using Test::Shell;
using Test::WaitUntil;

constexpr uint16_t kPort = 5000;

// The result is in host byte order, which is why Bind and Send pass it through htonl. Text that is
// no IPv4 address makes value() throw.
uint32_t Address(const char* text) {
    return ParseIpv4(text).value();
}

/// A socket of somebody else's, with every permission to share a port that it can ask for.
class PlainSocket {
public:
    PlainSocket() : _Socket(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        // Both options have to be set before bind to count. With them, a refused Bind shows the
        // other socket's exclusive hold on the port.
        setsockopt(_Socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(_Socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    }
    ~PlainSocket() { close(_Socket); }
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    /// The `errno` value of the failure, or 0.
    int Bind(const char* address, uint16_t port) {
        const sockaddr_in local{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(Address(address))}};
        return bind(_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 0 : errno;
    }

    void SendFrom(const char* adapter) {
        const ip_mreqn from{.imr_ifindex = static_cast<int>(if_nametoindex(adapter))};
        setsockopt(_Socket, IPPROTO_IP, IP_MULTICAST_IF, &from, sizeof from);
    }

    void Send(const char* to, const std::string& text) {
        const sockaddr_in target{.sin_family = AF_INET, .sin_port = htons(kPort), .sin_addr = {htonl(Address(to))}};
        ASSERT_EQ(
            sendto(_Socket, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target),
            std::ssize(text));
    }

private:
    int _Socket;
};

/// The next datagram that the socket takes; empty when none comes.
template <typename Socket>
std::string NextDatagram(Socket& socket) {
    std::vector<uint8_t> buffer(2048);
    int size = 0;
    // Results of zero or less count as nothing yet and are polled again until WaitUntil gives up,
    // so an empty datagram looks the same as none.
    if (!WaitUntil([&] { return (size = socket.Receive(buffer, std::chrono::milliseconds(10))) > 0; })) return "";
    return {buffer.begin(), buffer.begin() + size};
}

// Opens a socket on the common port and lets it go again; returns the system error code, or 0 on
// success. Exceptions of other types pass through.
int OpenError(const char* host) {
    try {
        const UnicastSocket socket({.host = host, .port = kPort});
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

TEST(UnicastScope, FollowsTheHostOfTheUrl) {
    const LocalAddress lo{.address = Address("127.0.0.1"), .adapter_index = 1, .loopback = true};
    const LocalAddress wired{.address = Address("10.1.0.1"), .broadcast = Address("10.1.0.255"), .adapter_index = 2};
    const LocalAddress wireless{
        .address = Address("192.168.5.7"), .broadcast = Address("192.168.5.255"), .adapter_index = 3};
    const LocalAddress locals[] = {lo, wired, wireless};
    const struct {
        const char* host;
        const char* to;  ///< Where the datagram was sent.
        const char* source;
        unsigned adapter;
        bool admitted;
    } cases[] = {
        {"0.0.0.0", "192.168.5.7", "203.0.113.9", 3, true},
        {"127.0.0.1", "127.0.0.1", "127.0.0.1", 1, true},
        {"127.0.0.1", "127.0.0.1", "10.1.0.9", 2, false},
        // This machine, to its own network address: it comes through the loopback.
        {"127.0.0.1", "10.1.0.1", "10.1.0.1", 1, false},
        {"127.0.0.2", "127.0.0.2", "127.0.0.1", 1, true},
        {"127.0.0.2", "127.0.0.1", "127.0.0.1", 1, false},
        {"10.1.0.1", "10.1.0.1", "10.1.0.9", 2, true},
        {"10.1.0.1", "10.1.0.1", "10.1.0.9", 3, false},
        {"10.1.0.1", "10.1.0.1", "192.168.5.7", 1, true},
        {"10.1.0.1", "10.1.0.255", "10.1.0.9", 2, false},
        {"10.1.0.255", "10.1.0.255", "10.1.0.9", 2, true},
        {"10.1.0.255", "10.1.0.255", "10.1.0.9", 3, false},
        {"10.1.0.255", "10.1.0.1", "10.1.0.9", 2, false},
        {"255.255.255.255", "255.255.255.255", "192.168.5.9", 3, true},
        {"10.1.0.9", "10.1.0.1", "10.1.0.9", 2, true},
        {"10.1.0.9", "192.168.5.7", "10.1.0.9", 3, true},
        {"10.1.0.9", "10.1.0.1", "10.1.0.8", 2, false},
        {"10.1.0.9", "127.0.0.1", "127.0.0.1", 1, false},
    };
    for (const auto& test : cases) {
        const UnicastScope scope = ScopeOf(Address(test.host), locals);
        EXPECT_EQ(scope.Admits(Address(test.source), test.adapter, Address(test.to)), test.admitted)
            << test.host << " from " << test.source << " to " << test.to << " through " << test.adapter;
    }
}

TEST(UnicastSocket, TakesOnlyWhatItsHostNames) {
    const NetworkLink radio("radio", "10.77.0.1");
    const struct {
        const char* host;
        const char* stranger_from;
        const char* stranger_to;
        const char* named_from;
        const char* named_to;
        const char* local_address = "";
    } cases[] = {
        {"127.0.0.1", "10.77.0.1", "10.77.0.1", "127.0.0.1", "127.0.0.1"},
        {"10.77.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "10.77.0.1"},
        // Not an address of this machine's when the socket opens: a host out there.
        {"10.77.0.2", "10.77.0.1", "127.0.0.1", "10.77.0.2", "127.0.0.1"},
        // Bound where the local address says; a host then names the only sender.
        {"", "10.77.0.1", "10.77.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1"},
        {"10.77.0.2", "10.77.0.1", "10.77.0.1", "10.77.0.2", "10.77.0.1", "10.77.0.1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.host) + " at " + test.local_address);
        UnicastSocket socket({.host = test.host, .port = kPort, .local_address = test.local_address});
        Shell("ip address add 10.77.0.2/32 dev " + radio.FarEnd());
        PlainSocket stranger;
        PlainSocket named;
        ASSERT_EQ(stranger.Bind(test.stranger_from, 0), 0);
        ASSERT_EQ(named.Bind(test.named_from, 0), 0);
        // What the stranger sends first would be taken first.
        stranger.Send(test.stranger_to, "stranger");
        named.Send(test.named_to, "named");
        EXPECT_EQ(NextDatagram(socket), "named");
        // Taken away again so that the next case also opens its socket while the address is
        // absent.
        Shell("ip address delete 10.77.0.2/32 dev " + radio.FarEnd());
    }
}

TEST(UnicastSocket, SharesItsPortWithNoOne) {
    for (const char* host : {"0.0.0.0", "", "127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        UnicastSocket socket({.host = host, .port = kPort});
        EXPECT_EQ(OpenError("127.0.0.1"), EADDRINUSE);
        EXPECT_EQ(OpenError("0.0.0.0"), EADDRINUSE);
        // Even a socket that asks to share the port is refused, on the wildcard address as well as
        // on the loopback.
        for (const char* address : {"0.0.0.0", "127.0.0.1"}) EXPECT_EQ(PlainSocket().Bind(address, kPort), EADDRINUSE);

        PlainSocket sender;
        sender.Send("127.0.0.1", "mine");
        EXPECT_EQ(NextDatagram(socket), "mine");
    }
    // The .invalid domain is reserved and does not resolve, so this failure is about the name and
    // not the port.
    EXPECT_EQ(OpenError("no-such-host.invalid"), ENXIO);
}

TEST(MulticastSocket, SharesItsPortButTakesOnlyItsGroup) {
    const NetworkLink radio("radio", "10.77.0.1");
    const unsigned adapter = if_nametoindex("radio");
    MulticastSocket first({.group = "239.1.1.1", .port = kPort, .adapter_index = adapter});
    MulticastSocket second({.group = "239.2.2.2", .port = kPort, .adapter_index = adapter});
    EXPECT_EQ(OpenError("0.0.0.0"), EADDRINUSE) << "a unicast socket would take the groups' datagrams";

    PlainSocket sender;
    sender.SendFrom(radio.FarEnd().c_str());
    // The datagram for the other group goes out first: if the socket named first took it,
    // NextDatagram would return it instead of its own.
    sender.Send("239.2.2.2", "second");
    sender.Send("239.1.1.1", "first");
    EXPECT_EQ(NextDatagram(first), "first");
    // The second socket must still hold its earlier datagram and then receive this one, in that
    // order.
    sender.Send("239.2.2.2", "second again");
    EXPECT_EQ(NextDatagram(second), "second");
    EXPECT_EQ(NextDatagram(second), "second again");
}

}  // namespace
}  // namespace ZEL::Platform

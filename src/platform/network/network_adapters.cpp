/*
 * Lists Ethernet-type adapters and local IPv4 addresses, reading the system's interface list anew
 * on each call. That list has separate entries for an interface's link layer and for each of its
 * addresses. Adapters are therefore taken from the link-layer entries and matched by name with an
 * IPv4 entry, while the address list takes the IPv4 entries directly.
 */
#include "platform/network/network_adapters.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>

#include "platform/owned.h"

namespace ZEL::Platform {
namespace {

using Interfaces = Owned<ifaddrs, freeifaddrs>;

Interfaces ReadInterfaces() {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) throw std::system_error(errno, std::generic_category());
    // The entries, with their names and addresses, live only as long as this owner.
    return Interfaces(first);
}

uint32_t AddressOf(const sockaddr* address) {
    if (!address || address->sa_family != AF_INET) return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

bool HasFamily(const ifaddrs& entry, int family) {
    return entry.ifa_addr && entry.ifa_addr->sa_family == family;
}

/// Wi-Fi adapters present themselves as Ethernet.
bool IsWireless(const std::string& name) {
    const auto device = std::filesystem::path("/sys/class/net") / name;
    std::error_code ignored;
    // The `error_code` overloads do not throw; a path that cannot be examined counts as not
    // wireless.
    return exists(device / "phy80211", ignored) || exists(device / "wireless", ignored);
}

std::string FirstAddress(const ifaddrs* entries, const std::string& name) {
    for (const ifaddrs* entry = entries; entry; entry = entry->ifa_next) {
        // The whole name must match, so an address labelled "eth0:1" is not found for "eth0". The
        // first match in list order wins.
        if (!HasFamily(*entry, AF_INET) || entry->ifa_name != name) continue;
        char text[INET_ADDRSTRLEN]{};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
        return text;
    }
    return "";
}

}  // namespace

std::optional<uint32_t> ParseIpv4(const std::string& text) {
    in_addr address{};
    if (!inet_aton(text.c_str(), &address)) return std::nullopt;
    return ntohl(address.s_addr);
}

std::vector<NetworkAdapter> ListNetworkAdapters() {
    const Interfaces entries = ReadInterfaces();
    const ifaddrs* first = entries.get();

    std::vector<NetworkAdapter> adapters;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        // The link-layer entry exists even without an IP address, so such an adapter is listed
        // with an empty `address`.
        if (!HasFamily(*entry, AF_PACKET)) continue;
        const auto& link = *reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Leaves out the loopback, which has a hardware type of its own.
        if (link.sll_hatype != ARPHRD_ETHER) continue;
        adapters.push_back({.name = entry->ifa_name,
                            .index = static_cast<unsigned>(link.sll_ifindex),
                            .wireless = IsWireless(entry->ifa_name),
                            // A pulled cable leaves IFF_UP set.
                            .up = (entry->ifa_flags & IFF_RUNNING) != 0,
                            .address = FirstAddress(first, entry->ifa_name)});
    }
    return adapters;
}

std::vector<LocalAddress> ListLocalAddresses() {
    const Interfaces entries = ReadInterfaces();
    std::vector<LocalAddress> addresses;
    for (const ifaddrs* entry = entries.get(); entry; entry = entry->ifa_next) {
        if (!HasFamily(*entry, AF_INET)) continue;
        // A second address may carry a label such as "eth0:1".
        const std::string adapter(entry->ifa_name, std::strcspn(entry->ifa_name, ":"));
        // `ifa_broadaddr` shares its storage with the peer address of a point-to-point link, so it
        // is a broadcast address only when this flag is set.
        const bool broadcasts = (entry->ifa_flags & IFF_BROADCAST) != 0;
        // The index is looked up by the name without its label, and is 0 if the adapter has gone
        // since the list was read.
        addresses.push_back({.address = AddressOf(entry->ifa_addr),
                             .broadcast = broadcasts ? AddressOf(entry->ifa_broadaddr) : 0,
                             .adapter_index = if_nametoindex(adapter.c_str()),
                             .loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    return addresses;
}

}  // namespace ZEL::Platform

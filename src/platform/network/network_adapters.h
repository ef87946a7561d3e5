#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZEL::Platform {

/// An IPv4 address in host byte order; none when the text is not one.
std::optional<uint32_t> ParseIpv4(const std::string& text);

struct NetworkAdapter {
    std::string name;
    unsigned index = 0;  ///< The system's number for it, which changes when the device is unplugged and plugged in.
    bool wireless = false;
    bool up = false;      ///< Switched on and with a carrier.
    std::string address;  ///< Its first IPv4 address as dotted text; empty when it has none.
};

/// The Ethernet and Wi-Fi adapters, in the system's order. Throws `std::system_error`.
std::vector<NetworkAdapter> ListNetworkAdapters();

/// One IPv4 address of this machine. Addresses are in host byte order.
struct LocalAddress {
    uint32_t address = 0;
    uint32_t broadcast = 0;  ///< Of its network; 0 when it has none.
    unsigned adapter_index = 0;
    bool loopback = false;
};

/// Every IPv4 address of every adapter, up or down. Throws `std::system_error`.
std::vector<LocalAddress> ListLocalAddresses();

}  // namespace ZEL::Platform

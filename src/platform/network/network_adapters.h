#pragma once

#include <string>
#include <vector>

namespace ZEL::Platform {

struct NetworkAdapter {
    std::string name;
    unsigned index = 0;  ///< The system's number for it, which changes when the device is unplugged and plugged in.
    bool wireless = false;
    bool up = false;      ///< Switched on and with a carrier.
    std::string address;  ///< Its first IPv4 address as dotted text; empty when it has none.
};

/// The Ethernet and Wi-Fi adapters, in the system's order. Throws `std::system_error`.
std::vector<NetworkAdapter> ListNetworkAdapters();

}  // namespace ZEL::Platform

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "companions/zu_gb_api/zu_gb_api.h"

namespace ZEL::Gb {

/// One registration's own copy of what the caller gave.
struct Settings {
    Settings(const gb_stream_info& stream, const gb_platform_info& platform, const gb_extra_info& extra);
    bool operator==(const Settings&) const = default;

    /// What makes these settings unusable; empty when nothing does.
    std::string Problem() const;

    std::string Domain() const;
    /// "sip:id@domain".
    std::string Uri(const std::string& id) const;

    std::string device_id;
    std::string channel_id;
    std::string name;
    std::string address;
    std::string manufacturer;
    std::string model;
    std::string platform_id;
    std::string platform_address;
    std::optional<uint16_t> platform_port;  ///< Both ports are empty when their text is no port number.
    std::optional<uint16_t> local_port;
    std::string password;
    uint16_t rtp_port;
    std::chrono::seconds expires;
    std::chrono::seconds keepalive;
};

/// The value of a text that is a decimal number from 0 to `limit` and nothing else.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t limit = UINT32_MAX);

}  // namespace ZEL::Gb

#include "companions/zu_gb_api/settings.h"

#include <algorithm>
#include <charconv>

namespace ZEL::Gb {
namespace {

constexpr uint16_t kSipPort = 5060;
constexpr uint16_t kKeepaliveSeconds = 60;
constexpr size_t kDomainLength = 10;

std::string Text(const char* text) {
    return text ? text : "";
}

std::optional<uint16_t> Port(const std::string& text, uint16_t fallback) {
    if (text.empty()) return fallback;
    return ParseNumber(text, UINT16_MAX);
}

/// The standard's identifiers are twenty digits, but platforms in the field are more generous. What matters here is
/// that an identifier cannot break out of the header or element that it is written into.
bool IsIdentifier(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

}  // namespace

Settings::Settings(const gb_stream_info& stream, const gb_platform_info& platform, const gb_extra_info& extra)
    : device_id(Text(platform.device_id)),
      channel_id(Text(stream.channel_id)),
      name(Text(stream.stream).empty() ? device_id : stream.stream),
      address(Text(stream.schema) + "://" + Text(stream.vhost) + '/' + Text(stream.app) + '/' + Text(stream.stream)),
      manufacturer(Text(extra.manufacturer)),
      model(Text(extra.model)),
      platform_id(Text(platform.platform_id)),
      platform_address(Text(platform.platform_address)),
      platform_port(Port(Text(platform.platform_port), kSipPort)),
      local_port(Port(Text(platform.local_port), 0)),
      password(Text(platform.password)),
      rtp_port(stream.rtp_port),
      expires(std::max(platform.expires, 1)),
      keepalive(extra.keepalive_seconds ? extra.keepalive_seconds : kKeepaliveSeconds) {}

std::string Settings::Problem() const {
    // No value is quoted: a caller who has mixed up the settings may have put the password there.
    if (!IsIdentifier(device_id) || !IsIdentifier(channel_id)) return "the device id is not valid";
    if (!IsIdentifier(platform_id)) return "the platform id is not valid";
    if (platform_address.empty()) return "the platform's address is missing";
    if (platform_port.value_or(0) == 0) return "the platform's port is not valid";
    if (!local_port) return "the local port is not valid";
    return "";
}

std::string Settings::Domain() const {
    return platform_id.substr(0, kDomainLength);
}

std::string Settings::Uri(const std::string& id) const {
    return "sip:" + id + '@' + Domain();
}

std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t limit) {
    uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value > limit) return std::nullopt;
    return value;
}

}  // namespace ZEL::Gb

/// The bodies of the SIP messages: session descriptions (GB/T 28181, annex F) and XML commands (annex A).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "companions/zu_gb_api/settings.h"

struct gb_device_info {
    std::string address;
    std::string port;
    uint32_t ssrc = 0;
    bool tcp = false;
};

namespace ZEL::Gb {

/// Where an offer wants the stream. Empty unless it asks for live video as a program stream, over UDP or over a TCP
/// connection that the device opens.
std::optional<gb_device_info> ParseOffer(std::string_view sdp);
std::string MakeAnswer(const Settings& settings, const std::string& local_address, const gb_device_info& target);

std::string MakeKeepalive(const Settings& settings, uint32_t serial);
/// The response to a catalogue, device-information or device-status query; empty for any other message.
std::optional<std::string> AnswerQuery(const Settings& settings, std::string_view xml);

}  // namespace ZEL::Gb

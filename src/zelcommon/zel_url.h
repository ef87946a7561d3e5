/// The kinds of inputs and outputs, as their URLs tell them. Upper-case schemes count as none of the named ones.
#pragma once

#include <string_view>

namespace ZEL {

/// The streams that FFmpeg carries in real time.
constexpr bool IsNetworkUrl(std::string_view url) {
    return url.starts_with("udp://") || url.starts_with("rtsp://") || url.starts_with("rtmp://");
}

constexpr bool IsWebRtcUrl(std::string_view url) {
    return url.starts_with("webrtc://") || url.starts_with("webrtcs://");
}

/// The inputs that are treated as live: they lose the pictures that there is no time for, where a file waits.
constexpr bool IsNetworkInput(std::string_view url) {
    return IsNetworkUrl(url) || IsWebRtcUrl(url) || url.starts_with("http://");
}

/// Any URL with a scheme other than "file": an output that can be opened again without losing what was written.
constexpr bool IsRemoteUrl(std::string_view url) {
    const auto scheme_end = url.find_first_of(":/");
    return scheme_end != url.npos && url.substr(scheme_end).starts_with("://") && !url.starts_with("file:");
}

}  // namespace ZEL

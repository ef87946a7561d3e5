/// What the WebRTC input and the WebRTC output share.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zelcommon/zel_utils.h"

namespace ZEL {

/// The pieces between the occurrences of a delimiter, which must not be empty. Empty pieces are kept.
std::vector<std::string> SplitString(std::string_view text, std::string_view delimiter);

/// Where the offer for "webrtc://host:port/app/stream", or "webrtcs://...", is posted; `type` is "play" or "push".
/// Any other kind of URL is its own signalling URL. Throws `std::invalid_argument` for a path of another shape.
std::string MakeSignallingUrl(const std::string& url, std::string_view type);

/// A failure of a WebRTC connection, with its `errno` or FFmpeg code. Its message is the text and nothing more.
class RtcError : public std::system_error {
public:
    RtcError(int code, const std::string& text)
        : std::system_error(code, std::system_category()), _Text(MaskPasswords(text)) {}

    const char* what() const noexcept override { return _Text.what(); }

private:
    std::runtime_error _Text;  ///< Unlike a string, it is copied without throwing.
};

}  // namespace ZEL

#include "zelcommon/zel_webrtc.h"

#include <regex>
#include <stdexcept>

namespace ZEL {

std::vector<std::string> SplitString(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    for (size_t end = 0; (end = text.find(delimiter)) != text.npos; text.remove_prefix(end + delimiter.size())) {
        pieces.emplace_back(text.substr(0, end));
    }
    pieces.emplace_back(text);
    return pieces;
}

std::string MakeSignallingUrl(const std::string& url, std::string_view type) {
    enum Group { kScheme = 1, kHost, kPort, kPath };
    static const std::regex pattern("(webrtc|webrtcs)://([^/ :]+):?([^/ ]*)(/?[^ #?]*)\\x3f?([^ #]*)#?([^ ]*)");
    std::smatch match;
    if (!std::regex_match(url, match, pattern)) return url;

    const auto path = SplitString(match.str(kPath), "/");
    if (path.size() != 3) throw std::invalid_argument("Parse url failed, url: " + MaskPasswords(url));

    std::string result = (match[kScheme] == "webrtc" ? "http://" : "https://") + match.str(kHost);
    if (match.length(kPort) > 0) result += ':' + match.str(kPort);
    return result + "/index/api/webrtc?app=" + path[1] + "&stream=" + path[2] + "&type=" + std::string(type);
}

}  // namespace ZEL

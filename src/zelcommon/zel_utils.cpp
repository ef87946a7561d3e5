#include "zelcommon/zel_utils.h"

#include <algorithm>
#include <cstdarg>
#include <filesystem>

#include "platform/ffmpeg.h"
#include "platform/system/process.h"
#include "zelcommon/zel_log.h"

namespace ZEL {

SharedBuffer MakeSharedBuffer(size_t size, const void* data) {
    if (!data) return std::make_shared<std::vector<uint8_t>>(size);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::make_shared<std::vector<uint8_t>>(bytes, bytes + size);
}

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);

    std::string text(std::max(length, 0), '\0');
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatLocalTimestamp(std::chrono::system_clock::time_point time) {
    const std::tm local = Platform::LocalTime(std::chrono::system_clock::to_time_t(time));
    return Format("%d_%02d_%02d_%02d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
}

std::vector<std::string> SplitAny(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    for (size_t begin = text.find_first_not_of(delimiters); begin != text.npos;) {
        const size_t end = text.find_first_of(delimiters, begin);
        pieces.emplace_back(text.substr(begin, end - begin));
        begin = text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

std::string AvErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

std::string MaskPasswords(std::string text) {
    constexpr std::string_view kSchemeEnd = "://";
    for (size_t begin = 0; (begin = text.find(kSchemeEnd, begin)) != text.npos;) {
        begin += kSchemeEnd.size();
        const auto authority = std::string_view(text).substr(begin, text.find_first_of("/ \n", begin) - begin);
        // A password may itself hold '@' and ':'.
        const size_t at = authority.rfind('@');
        const size_t colon = authority.find(':');
        if (at != authority.npos && colon < at) text.replace(begin + colon + 1, at - colon - 1, "***");
    }
    return text;
}

std::optional<std::string> MakeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) return std::nullopt;
    std::string line = Format(kFolderFailure, (error.message() + " [" + path + "]").c_str());
    LogError("%s", line.c_str());
    return line;
}

}  // namespace ZEL

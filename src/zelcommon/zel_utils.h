#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/unicode.h"

namespace ZEL {

using SharedBuffer = std::shared_ptr<std::vector<uint8_t>>;

/// `size` bytes copied from `data`, or zeros when that is null.
SharedBuffer MakeSharedBuffer(size_t size, const void* data = nullptr);

inline bool HasBytes(const SharedBuffer& buffer) {
    return buffer && !buffer->empty();
}

/// A host's text, with null as empty.
inline std::string TextOrEmpty(const char* text) {
    return text ? text : "";
}

/// `printf` into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Local time for file names, such as "2024_03_07_09_05_01".
std::string FormatLocalTimestamp(std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

/// The runs of characters between any of the delimiters; never an empty piece.
std::vector<std::string> SplitAny(std::string_view text, std::string_view delimiters);

std::string AvErrorText(int error);

/// The text with the password of every URL in it replaced by "***". For all that is logged or reported.
std::string MaskPasswords(std::string text);

/// Creates an output folder, but not its parents, unless it exists. Logs a failure and returns false.
bool EnsureFolder(const std::string& path);

/// The log line for an output folder that cannot be created.
constexpr char kFolderFailure[] = "create snapshot path filed, error: %s";

}  // namespace ZEL

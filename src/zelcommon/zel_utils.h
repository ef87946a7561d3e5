#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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

/// Creates an output folder and every missing one above it, since a host may name an output path that is still to be
/// made. When that fails, logs the failure as `kFolderFailure` and returns the line, for the host.
std::optional<std::string> MakeFolders(const std::string& path);

/// The log line for an output folder that cannot be created.
constexpr char kFolderFailure[] = "create snapshot path filed, error: %s";

}  // namespace ZEL

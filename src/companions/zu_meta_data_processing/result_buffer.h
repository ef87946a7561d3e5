#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zu::metadata {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

/// The caller's bytes; null or a size below 1 gives none.
inline ByteView Input(const uint8_t* data, int size) {
    return data && size > 0 ? ByteView(data, size) : ByteView();
}

/// Hands what `make` returns to a C caller. No bytes, no memory or a missing out-parameter is no result.
template <typename Make>
int Deliver(uint8_t** buffer, int* length, Make make) noexcept try {
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    if (!buffer || !length) return -1;

    const Bytes bytes = make();
    if (bytes.empty()) return -1;
    *buffer = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), *buffer);
    *length = static_cast<int>(bytes.size());
    return 0;
} catch (...) {
    return -1;
}

}  // namespace zu::metadata

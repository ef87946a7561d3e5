#pragma once

#include <cstdint>
#include <memory>

#include "zelcommon/zel_utils.h"

namespace ZEL {

/// Travels with a shared texture. It has no lock: only the party that holds the texture touches it.
struct TextureAttributes {
    uint64_t index = 0;        ///< The texture's place in its pool and in the list of shared handles.
    uint64_t acquire_key = 0;  ///< The keys for the next user of the texture's keyed mutex, who swaps them.
    uint64_t release_key = 1;
    int64_t pts = 0;    ///< In the time base of the picture's stream.
    SharedBuffer data;  ///< The picture's metadata bytes; may be null.

    static std::shared_ptr<TextureAttributes> Create(uint64_t index, uint64_t acquire_key = 0, uint64_t release_key = 1,
                                                     int64_t pts = 0, SharedBuffer data = nullptr);

    /// Takes the other's numbers, and a copy of its metadata bytes when it has any. Null is ignored.
    void CopyFrom(const std::shared_ptr<TextureAttributes>& other);

    /// A new record with the same numbers and its own copy of the metadata bytes.
    std::shared_ptr<TextureAttributes> Clone() const;
};

}  // namespace ZEL

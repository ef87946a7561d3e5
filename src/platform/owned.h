#pragma once

#include <memory>
#include <type_traits>

namespace ZEL {

/// Calls a C library's release function, whether that takes the pointer or the pointer's address.
template <typename T, auto Release>
struct Releaser {
    void operator()(T* object) const {
        if constexpr (std::is_invocable_v<decltype(Release), T*>) {
            Release(object);
        } else {
            Release(&object);
        }
    }
};

/// Sole ownership of a C library's object.
template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<T, Release>>;

}  // namespace ZEL

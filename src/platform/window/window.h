#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/geometry.h"
#include "platform/graphics/picture.h"

namespace ZEL::Platform {

/// One of the host's windows, to show pictures in. One thread at a time uses it. When the display stops answering,
/// one call waits a second for it and the following ones not at all. Two things do wait for as long as it takes:
/// connecting, and a picture on its way to a display that cannot share memory.
class Window {
public:
    /// Null when the window cannot be reached or has no true colour.
    static std::unique_ptr<Window> Open(uint64_t id);
    virtual ~Window() = default;

    /// None once the window or its display is gone.
    virtual std::optional<Size> GetSize() = 0;

    /// For pictures that `Show` need not copy. They may outlive the window; the allocator may not.
    virtual Picture::Allocator GetAllocator() = 0;

    /// Puts a BGRA picture, whose alpha is ignored, at the top left. False once the window or its display is gone.
    [[nodiscard]] virtual bool Show(const Picture& picture) = 0;
};

}  // namespace ZEL::Platform

#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/geometry.h"

namespace ZEL::Platform {

/// The size of a window's client area; none for id 0, a dead window or no display. It connects to the display for the
/// one question, so whoever has a renderer asks that instead.
std::optional<Size> QueryWindowSize(uint64_t window);

}  // namespace ZEL::Platform

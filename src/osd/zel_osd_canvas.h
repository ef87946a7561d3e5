#pragma once

#include "platform/graphics/geometry.h"

namespace ZEL {

/// What every picture is composed on and the flight display is laid out for, whatever the window's size.
constexpr Platform::Size kCanvasSize{1920, 1080};
constexpr Platform::Rect kCanvas{0, 0, kCanvasSize.width, kCanvasSize.height};

/// Where the picture that does not fill the canvas is shown.
constexpr Platform::Rect kSubInset{1560, 0, 360, 270};
constexpr Platform::Rect kMajorInset{1560, 0, 360, 202};

}  // namespace ZEL

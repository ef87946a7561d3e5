/// Where pictures lie on the canvas, and the canvas in the window. Plain functions of values.
#pragma once

#include <cstdint>
#include <optional>

#include "osd/zel_osd_canvas.h"
#include "platform/ffmpeg.h"
#include "platform/graphics/geometry.h"

namespace ZEL {

/// Numbered like `ExternalUseParameter::layout`. Any other number shows no picture.
enum class Layout : uint8_t { SubOnly = 0, MajorWithInset = 1, SubWithInset = 2, MajorOnly = 3 };

/// The aircraft's layout unless the operator overrides it; without a sub picture always the major picture alone.
Layout ChooseLayout(uint8_t requested, uint32_t layout_override, bool has_sub);

/// The largest centred rectangle in `target` with the shape of `picture`, whose pixels are `sample_aspect` wide (square
/// unless both its parts are positive). The side that is computed is even, and neither is below 1.
Platform::Rect FitViewport(Platform::Size target, Platform::Size picture, AVRational sample_aspect = {1, 1});

/// Whether the point is in the rectangle and not on its edge.
bool IsStrictlyInside(const Platform::Rect& rect, Platform::Point point);

/// What the operator is looking at.
struct WindowView {
    Platform::Size window;
    std::optional<Platform::Size> sub;  ///< The size of the sub picture, while that fills the canvas.
};

/// The point under a window pixel: of the sub picture while that fills the canvas, else of the canvas. None for a pixel
/// beside the picture or on its edge.
std::optional<Platform::Point> MapClick(const WindowView& view, AVRational aspect_ratio, Platform::Point click);

}  // namespace ZEL

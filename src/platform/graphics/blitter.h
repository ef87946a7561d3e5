#pragma once

#include <array>
#include <optional>

#include "platform/graphics/blend.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/placement.h"
#include "platform/graphics/sampler.h"
#include "platform/graphics/surface.h"
#include "platform/system/crew.h"

namespace ZEL::Platform {

struct Blit {
    Placement placement;
    Rect clip;  ///< Nothing outside it is drawn.
    /// For YUV, nearest means the picture as `Converter` makes it, and linear interpolates the chroma too.
    Filter filter = Filter::Linear;
    bool ignore_alpha = false;  ///< The source counts as opaque.
    Gain gain;
    std::optional<Blend> blend;  ///< None replaces the target's pixels.
};

/// The part of a YUV picture of `size` that a blit from `source` needs in BGRA: what the sampler uses, and a pixel
/// more on each side, since the converter's outermost pixels lack the chroma beyond them. It starts at even x and y,
/// where the chroma does. `source` is not empty and lies inside the picture.
Rect PartToConvert(const Rect& source, Size size);

/// Draws pictures of any format onto BGRA surfaces. It keeps its scratch memory, so one thread at a time uses it.
///
/// Each target pixel is written once: a clear that the surface still owes is made up for only around the picture.
class Blitter {
public:
    /// `source` is taken by value, so it may be the target's own picture.
    void Draw(Picture source, Blit blit, Surface& target);

private:
    Picture& _Scratch(int width, int height);
    void _Sample(const Picture& source, const Blit& blit, Surface& target);

    std::array<Picture, 2> _Converted;  ///< Of the last two sizes, since a main picture and its inset take turns.
    Crew _Crew;
};

}  // namespace ZEL::Platform

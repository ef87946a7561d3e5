/// Cairo's objects as owning types.
#pragma once

#include <cairo.h>

#include "platform/owned.h"

namespace ZEL::Platform {

using CairoContext = Owned<cairo_t, cairo_destroy>;

/// A context that draws into the caller's pixels.
inline CairoContext DrawInto(unsigned char* pixels, cairo_format_t format, int width, int height, int stride) {
    const Owned<cairo_surface_t, cairo_surface_destroy> surface(
        cairo_image_surface_create_for_data(pixels, format, width, height, stride));
    return CairoContext(cairo_create(surface.get()));
}

}  // namespace ZEL::Platform

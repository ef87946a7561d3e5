#pragma once

#include <optional>

#include "platform/graphics/geometry.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/pixel.h"

namespace ZEL::Platform {

/// A picture that is drawn into, and that puts off what may never be needed: its memory, a clear, the conversion of
/// a picture that it was given. It starts black. One thread at a time uses it.
class Surface {
public:
    struct Opened {
        View pixels;
        std::optional<Pixel> background;
    };

    Surface(PixelFormat format, Size size, Picture::Allocator allocator = {});

    PixelFormat Format() const { return _Format; }
    Rect Bounds() const { return {0, 0, _Size.width, _Size.height}; }

    /// For `Bgra` only.
    void Clear(Pixel colour);
    /// Becomes `picture`, which has this size and any format, without touching a pixel.
    void Assign(Picture picture);
    /// The content is of no more use: clears it, and lets go of pixels that it shares.
    void Discard();

    /// The content in the surface's own format.
    const Picture& Read();
    /// The content in whatever format it has at the moment.
    const Picture& ReadAsItIs() { return _Unconverted ? _Unconverted : Read(); }

    /// For changing some pixels. The view is good until the next call.
    View Write();
    /// The same, but a clear that was put off is left to the caller, who must then write every pixel.
    Opened WriteWithoutClearing();

private:
    View _Overwrite();

    const PixelFormat _Format;
    const Size _Size;
    const Picture::Allocator _Allocator;
    Picture _Pixels;
    // At most one of these two is set, and then it is the content.
    std::optional<Pixel> _ClearColour;
    Picture _Unconverted;
};

}  // namespace ZEL::Platform

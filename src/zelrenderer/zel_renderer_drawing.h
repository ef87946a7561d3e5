/// What overlays draw with. The objects draw between their renderer's `BeginDraw` and `EndDraw`, antialiased, in the
/// target's own pixels, and text and shapes only once they have a brush. Any coordinates are safe. They are cheap to
/// create, and any thread may destroy them. The factories throw `RendererNotMatch` for a null renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zelrenderer/zel_renderer_video.h"

namespace ZEL::Render {

class VColorBrush {
public:
    /// Each from 0 to 1.
    struct InitParameter {
        /// Mind the order: it is that of a pixel's bytes.
        constexpr InitParameter(float b, float g, float r, float a) : red(r), green(g), blue(b), alpha(a) {}

        float red;
        float green;
        float blue;
        float alpha;
    };

    static std::shared_ptr<VColorBrush> CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                       const InitParameter& parameter);
    virtual ~VColorBrush() = default;
};

class VTextFormat {
public:
    struct InitParameter {
        std::wstring family;
        std::wstring locale;  ///< Such as "zh-CN".
        int size = 0;         ///< The em, in pixels.
    };

    /// Throws a system `Exception` for a size below 1.
    static std::shared_ptr<VTextFormat> CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                       const InitParameter& parameter);
    virtual ~VTextFormat() = default;

    virtual void SetColorBrush(const std::shared_ptr<VColorBrush>& brush) = 0;
    /// Starts at the box's top left and wraps at its right edge; the box cuts nothing off. The renderer remembers
    /// words and digits as it has drawn them, so a line whose numbers change costs no new layout.
    virtual void DrawText(std::wstring_view text, const VRect& box) = 0;
};

/// Draws shapes. A stroke lies centred on its outline, with flat ends and mitred corners.
class VGeometric {
public:
    static std::shared_ptr<VGeometric> CreateInstance(const std::shared_ptr<VRenderer>& renderer);
    virtual ~VGeometric() = default;

    virtual void SetColorBrush(const std::shared_ptr<VColorBrush>& brush) = 0;
    virtual void DrawLine(VPoint a, VPoint b, float width) = 0;
    virtual void DrawEllipse(VPoint centre, int radius_x, int radius_y, float width) = 0;
    virtual void DrawTriangle(VPoint a, VPoint b, VPoint c, float width) = 0;
    virtual void FillTriangle(VPoint a, VPoint b, VPoint c) = 0;
    virtual void DrawRectangle(const VRect& rect, float width) = 0;
    virtual void FillRectangle(const VRect& rect) = 0;
    /// Outlines the closed figure and then, if asked, fills it. Fewer than three points draw nothing.
    virtual void DrawPath(std::span<const VPoint> points, float width, bool fill) = 0;
};

/// Premultiplied BGRA pixels: colour with alpha 0 is added to the target.
class VBitmap {
public:
    /// A block of one colour.
    struct InitParameter {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        uint8_t alpha = 0;
        int width = 0;
        int height = 0;
    };

    /// Both throw `InvalidParamError` for a size below 1 or above 16384; the second, which copies the pixels, also for
    /// null and for a stride below `width` x 4.
    static std::shared_ptr<VBitmap> CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                   const InitParameter& parameter);
    static std::shared_ptr<VBitmap> CreateInstance(const std::shared_ptr<VRenderer>& renderer, const uint8_t* pixels,
                                                   int width, int height, int stride);
    virtual ~VBitmap() = default;

    /// Stretches the whole bitmap over `destination`.
    virtual void DrawBitmap(const VRect& destination, float opacity) = 0;
};

}  // namespace ZEL::Render

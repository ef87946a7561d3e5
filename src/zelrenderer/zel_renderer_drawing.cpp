/*
 * Makes the brushes, text formats, shapes and bitmaps with which overlays paint on a renderer's
 * current drawing surface. The static factories check their parameters and return private classes
 * that share ownership of the renderer. Text and shapes draw through `Brushed::_Draw`, which does
 * nothing unless there is both a surface and a colour; apart from lines and text, they are turned
 * into polygons first. Bitmaps hold their own pixels and need no brush.
 */
#include "zelrenderer/zel_renderer_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/graphics/shapes.h"
#include "zelcommon/zel_exception.h"
#include "zelrenderer/zel_renderer_video_d3d11.h"

namespace ZEL::Render {
namespace {

using Platform::Colour;
using Platform::Polygon;
using Platform::View;
using Renderer = std::shared_ptr<VRendererD3D11>;

Platform::PointF ToPointF(VPoint point) {
    return {1.0 * point.x, 1.0 * point.y};
}

Polygon ToPolygon(std::span<const VPoint> points) {
    Polygon polygon(points.size());
    std::transform(points.begin(), points.end(), polygon.begin(), ToPointF);
    return polygon;
}

// The corners go round the outline in order, as a closed polygon needs. A rectangle at (10, 20) of
// 30 x 40 gives (10, 20), (40, 20), (40, 60) and (10, 60).
Polygon ToPolygon(const VRect& rect) {
    const auto [x, y, w, h] = Platform::ToRectF(rect);
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

struct VColorBrushD3D11 final : VColorBrush {
    VColorBrushD3D11(Renderer owner, const InitParameter& parameter)
        : renderer(std::move(owner)), colour{parameter.red, parameter.green, parameter.blue, parameter.alpha} {}

    const Renderer renderer;
    const Colour colour;
};

/// What text and shapes have in common: a renderer, and the brush that was set last.
template <typename Interface>
class Brushed : public Interface {
public:
    explicit Brushed(Renderer renderer) : _Renderer(std::move(renderer)) {}

    void SetColorBrush(const std::shared_ptr<VColorBrush>& brush) final {
        // A null brush, or one of another class, gives null here and clears the colour, so that
        // nothing is drawn until a usable brush is set. The colour is copied, so the brush need
        // not outlive this call.
        const auto* ours = dynamic_cast<const VColorBrushD3D11*>(brush.get());
        _Colour = ours ? std::optional(ours->colour) : std::nullopt;
    }

protected:
    /// Calls `draw` with the target's pixels and the colour, if there are both.
    void _Draw(const auto& draw) {
        const auto surface = _Renderer->DrawingSurface();
        if (surface && _Colour) draw(surface->Write(), *_Colour);
    }

    const Renderer _Renderer;

private:
    std::optional<Colour> _Colour;
};

class VTextFormatD3D11 final : public Brushed<VTextFormat> {
public:
    VTextFormatD3D11(Renderer renderer, const InitParameter& parameter)
        : Brushed(std::move(renderer)), _Font{parameter.family, parameter.locale, parameter.size} {}

    void DrawText(std::wstring_view text, const VRect& box) override {
        _Draw([&](const View& target, const Colour& colour) {
            _Renderer->GetTypesetter().Draw(target, _Font, text, box, colour);
        });
    }

private:
    const Platform::FontName _Font;
};

class VGeometricD3D11 final : public Brushed<VGeometric> {
public:
    using Brushed::Brushed;

    void DrawLine(VPoint a, VPoint b, float width) override {
        _Draw([&](const View& target, const Colour& colour) {
            StrokeLine(target, ToPointF(a), ToPointF(b), width, colour);
        });
    }
    void DrawEllipse(VPoint centre, int radius_x, int radius_y, float width) override {
        _Stroke(EllipseOutline(ToPointF(centre), radius_x, radius_y), width);
    }
    void DrawTriangle(VPoint a, VPoint b, VPoint c, float width) override {
        // The array is a temporary that lives to the end of this statement; `ToPolygon` has copied
        // its points by then.
        _Stroke(ToPolygon(std::array{a, b, c}), width);
    }
    void FillTriangle(VPoint a, VPoint b, VPoint c) override { _Fill(ToPolygon(std::array{a, b, c})); }
    void DrawRectangle(const VRect& rect, float width) override { _Stroke(ToPolygon(rect), width); }
    void FillRectangle(const VRect& rect) override { _Fill(ToPolygon(rect)); }
    void DrawPath(std::span<const VPoint> points, float width, bool fill) override {
        if (points.size() < 3) return;
        // Each call uses up a polygon of its own, hence the two conversions. The fill comes second
        // and covers the inner half of the stroke: 2 pixels of a width of 4.
        _Stroke(ToPolygon(points), width);
        if (fill) _Fill(ToPolygon(points));
    }

private:
    void _Stroke(Polygon polygon, float width) {
        _Draw([&](const View& target, const Colour& colour) {
            // Moving out of the captured polygon is allowed because `_Draw` calls this at most
            // once.
            StrokePolygon(target, std::move(polygon), width, colour);
        });
    }
    void _Fill(Polygon polygon) {
        _Draw([&](const View& target, const Colour& colour) { FillPolygon(target, std::move(polygon), colour); });
    }
};

/// A block of one colour looks the same at any size, so it is kept as a single pixel.
class VBitmapD3D11 final : public VBitmap {
public:
    VBitmapD3D11(Renderer renderer, const Platform::ConstView& pixels)
        : _Renderer(std::move(renderer)), _Picture(Platform::PixelFormat::Bgra, pixels.width, pixels.height) {
        CopyPixels(pixels, _Picture.Overwrite());
    }

    void DrawBitmap(const VRect& destination, float opacity) override {
        const auto surface = _Renderer->DrawingSurface();
        // Written as a negation so that an opacity that is not a number is turned away too;
        // `opacity <= 0` would let it through.
        if (!surface || destination.Empty() || !(opacity > 0)) return;
        // An opacity of 0.5 gives 127.5, rounded to 128, and anything above 1 counts as 255. All
        // four channels get the same gain, because premultiplied colour must shrink along with its
        // alpha.
        const auto level = static_cast<uint16_t>(std::lround(std::min(opacity, 1.0F) * 255));
        const Platform::Gain gain{level, level, level, level};

        if (_Picture.Width() == 1 && _Picture.Height() == 1) {
            // Works on a copy of the pixel, so that the opacity of one call does not carry over to
            // the next.
            Platform::Pixel colour = *PixelRow(_Picture.Read(), 0);
            ModulateRow(&colour, 1, gain);
            return FillRect(surface->Write(), destination, colour);
        }
        const Platform::Blit blit{.placement = {Bounds(_Picture.Read()), ToRectF(destination)},
                                  .clip = surface->Bounds(),
                                  .gain = gain,
                                  .blend = Platform::kPremultipliedOver};
        _Renderer->GetBlitter().Draw(_Picture, blit, *surface);
    }

private:
    const Renderer _Renderer;
    Platform::Picture _Picture;
};

void RequireOfBitmap(bool met, const char* text) {
    if (met) return;
    // The line reported is that of this throw for every check, so only the text tells them apart.
    throw Exception(text, ErrorCode::InvalidParamError, __FILE__, "ZEL::Render::VBitmapD3D11::VBitmapD3D11", __LINE__);
}

void CheckBitmapSize(int width, int height, int64_t stride) {
    RequireOfBitmap(width > 0 && height > 0 && stride > 0, "VBitmapD3D11: width <= 0 or height <= 0 or stride <= 0.");
    // Must come before the stride check: it bounds the width, so that `width` times the pixel size
    // stays small there. At the limit of 16384 pixels a row takes 65536 bytes.
    RequireOfBitmap(width <= kMaxTextureSize && height <= kMaxTextureSize,
                    "VBitmapD3D11: width or height is too large.");
    RequireOfBitmap(stride >= width * Platform::kPixelBytes, "VBitmapD3D11: stride < width * 4.");
}

}  // namespace

std::shared_ptr<VColorBrush> VColorBrush::CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                         const InitParameter& parameter) {
    return std::make_shared<VColorBrushD3D11>(VRendererD3D11::From(renderer), parameter);
}

std::shared_ptr<VTextFormat> VTextFormat::CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                         const InitParameter& parameter) {
    // Checked before the renderer is looked at, so a bad size is what gets reported when both are
    // wrong.
    if (parameter.size < 1 || parameter.size > Platform::FontEngine::kMaxSize) {
        throw Exception("IDWriteFactory::CreateTextFormat", Platform::kResultInvalidArgument, ZEL_HERE);
    }
    return std::make_shared<VTextFormatD3D11>(VRendererD3D11::From(renderer), parameter);
}

std::shared_ptr<VGeometric> VGeometric::CreateInstance(const std::shared_ptr<VRenderer>& renderer) {
    return std::make_shared<VGeometricD3D11>(VRendererD3D11::From(renderer));
}

std::shared_ptr<VBitmap> VBitmap::CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                 const InitParameter& parameter) {
    // The size asked for is only checked, not kept, since `DrawBitmap` stretches the one pixel
    // over any destination. The row length is worked out in 64 bits because the width has not been
    // limited yet.
    CheckBitmapSize(parameter.width, parameter.height, int64_t{parameter.width} * Platform::kPixelBytes);
    const uint8_t pixel[] = {parameter.blue, parameter.green, parameter.red, parameter.alpha};
    return CreateInstance(renderer, pixel, 1, 1, sizeof pixel);
}

std::shared_ptr<VBitmap> VBitmap::CreateInstance(const std::shared_ptr<VRenderer>& renderer, const uint8_t* pixels,
                                                 int width, int height, int stride) {
    RequireOfBitmap(pixels != nullptr, "VBitmapD3D11: data is null.");
    CheckBitmapSize(width, height, stride);
    // The view only borrows the caller's memory; the constructor copies from it before this
    // function returns.
    const Platform::ConstView view{Platform::PixelFormat::Bgra, width, height, {pixels}, {stride}};
    return std::make_shared<VBitmapD3D11>(VRendererD3D11::From(renderer), view);
}

}  // namespace ZEL::Render

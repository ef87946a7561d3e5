#include "dirododiz/display/zel_layout.h"

#include <algorithm>
#include <cmath>

namespace ZEL {
namespace {

using Platform::Point;
using Platform::Rect;
using Platform::Size;

constexpr uint32_t kOverrideSubOnly = 4;

int64_t RoundDownToEven(float value) {
    return std::llrintf(value) & ~int64_t{1};
}

/// The pixel of `picture` under `point`, when the picture is stretched over `rect`.
std::optional<Point> PixelUnder(Point point, const Rect& rect, Size picture) {
    if (!IsStrictlyInside(rect, point)) return std::nullopt;
    const auto scale = [](int offset, int size, int shown) {
        return static_cast<int>(static_cast<float>(offset) * (static_cast<float>(size) / static_cast<float>(shown)));
    };
    return Point{scale(point.x - rect.x, picture.width, rect.w), scale(point.y - rect.y, picture.height, rect.h)};
}

}  // namespace

Layout ChooseLayout(uint8_t requested, uint32_t layout_override, bool has_sub) {
    if (!has_sub) return Layout::MajorOnly;
    if (layout_override == kOverrideSubOnly) return Layout::SubOnly;
    const bool overridden = layout_override != 0 && layout_override < kOverrideSubOnly;
    return static_cast<Layout>(overridden ? layout_override : requested);
}

Rect FitViewport(Size target, Size picture, AVRational sample_aspect) {
    if (!IsPositive(sample_aspect)) sample_aspect = {1, 1};
    const float aspect = static_cast<float>(sample_aspect.num) / static_cast<float>(sample_aspect.den) *
                         static_cast<float>(picture.width) / static_cast<float>(picture.height);
    int64_t height = target.height;
    int64_t width = RoundDownToEven(static_cast<float>(height) * aspect);
    if (width > target.width) {
        width = target.width;
        height = RoundDownToEven(static_cast<float>(width) / aspect);
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    return {(target.width - w) / 2, (target.height - h) / 2, std::max(w, 1), std::max(h, 1)};
}

bool IsStrictlyInside(const Rect& rect, Point point) {
    return point.x > rect.x && point.x < rect.x + rect.w && point.y > rect.y && point.y < rect.y + rect.h;
}

std::optional<Point> MapClick(const WindowView& view, AVRational aspect_ratio, Point click) {
    const auto on_canvas = PixelUnder(click, FitViewport(view.window, kCanvasSize, aspect_ratio), kCanvasSize);
    if (!on_canvas || !view.sub) return on_canvas;
    return PixelUnder(*on_canvas, FitViewport(kCanvasSize, *view.sub), *view.sub);
}

}  // namespace ZEL

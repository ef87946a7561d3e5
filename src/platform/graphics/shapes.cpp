/*
 * Draws polygons through Cairo and plain rectangles row by row. Filling and stroking a polygon
 * share one path: its corners are cut to the target plus a margin and traced into a fresh Cairo
 * context, which the caller then fills or strokes, or leaves alone when it is null. A line becomes
 * a four-cornered polygon and is filled; an ellipse is only worked out as corners, for a caller to
 * pass on.
 */
#include "platform/graphics/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/cairo.h"
#include "platform/graphics/pixel_rows.h"

namespace ZEL::Platform {
namespace {

// Bounds the margin that a stroke is cut with: at most 4096 * 10 / 2 + 1 = 20481 pixels, far below
// where Cairo's coordinates wrap.
constexpr double kMaxStrokeWidth = 4096;
constexpr double kMitreLimit = 10;

/// Keeps the part of the polygon where `depth` is not negative.
void Cut(Polygon& polygon, auto depth) {
    // Also true for an empty polygon, so `back()` below has a corner to return.
    if (std::all_of(polygon.begin(), polygon.end(), [&](PointF point) { return depth(point) >= 0; })) return;

    Polygon kept;
    // Starting from the last corner covers the side that closes the figure.
    PointF from = polygon.back();
    for (const PointF to : polygon) {
        if ((depth(from) >= 0) != (depth(to) >= 0)) {
            // The two depths lie on different sides of zero, so the divisor is not 0. From depth
            // -2 to depth 6 the share is -2 / -8 = 0.25, a quarter of the way along.
            const double share = depth(from) / (depth(from) - depth(to));
            kept.push_back({from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share});
        }
        if (depth(to) >= 0) kept.push_back(to);
        from = to;
    }
    polygon = std::move(kept);
}

/// A context of its own for each shape costs next to nothing, and no error can outlast the shape. Null when nothing of
/// the polygon comes within `margin` of the target.
CairoContext Trace(const View& target, Polygon polygon, double margin, const Colour& colour) {
    // Cairo's coordinates wrap around at a few million.
    Cut(polygon, [&](PointF point) { return point.x + margin; });
    Cut(polygon, [&](PointF point) { return point.y + margin; });
    Cut(polygon, [&](PointF point) { return target.width + margin - point.x; });
    Cut(polygon, [&](PointF point) { return target.height + margin - point.y; });
    if (polygon.empty()) return nullptr;

    auto context = DrawInto(target.data[0], CAIRO_FORMAT_ARGB32, target.width, target.height, target.stride[0]);
    cairo_set_source_rgba(context.get(), colour.red, colour.green, colour.blue, colour.alpha);
    // With no current point yet, the first `cairo_line_to` acts as a move.
    for (const PointF point : polygon) cairo_line_to(context.get(), point.x, point.y);
    cairo_close_path(context.get());
    return context;
}

}  // namespace

Polygon EllipseOutline(PointF centre, double radius_x, double radius_y) {
    constexpr double kTolerance = 0.05;  // pixels between a side and the true curve
    constexpr double kMaxCornersPerQuarter = 1024;
    // At least 1, because a radius below 0.025 would take the argument of `acos` below -1.
    const double radius = std::max({std::abs(radius_x), std::abs(radius_y), 1.0});
    // A side that spans the angle 2t strays radius * (1 - cos t) from the curve, and a quarter has
    // pi / 4 / t such sides. Radius 100 gives t = 0.0316 and 24.8, so 25 sides a quarter.
    const double per_quarter = std::ceil(std::numbers::pi / 4 / std::acos(1 - kTolerance / radius));

    // For a huge radius `acos` reaches 0 and the quotient infinity; the cap has to come before the
    // cast.
    Polygon outline(4 * static_cast<size_t>(std::min(per_quarter, kMaxCornersPerQuarter)));
    for (size_t i = 0; i < outline.size(); ++i) {
        const double angle = 2 * std::numbers::pi * i / outline.size();
        outline[i] = {centre.x + radius_x * std::cos(angle), centre.y + radius_y * std::sin(angle)};
    }
    return outline;
}

void StrokeLine(const View& target, PointF a, PointF b, double width, const Colour& colour) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Written as a negation so that a NaN width is turned away too. A length of 0 would be divided
    // by below.
    if (!(width > 0) || length == 0) return;
    const double half = std::min(width, kMaxStrokeWidth) / 2;
    // Half the width, at right angles to the line. From (0, 0) to (10, 0) with width 4 it is (0,
    // 2), and the corners are (0, 2), (10, 2), (10, -2) and (0, -2).
    const PointF side{(a.y - b.y) / length * half, (b.x - a.x) / length * half};
    const auto beside = [&](PointF end, int sign) { return PointF{end.x + sign * side.x, end.y + sign * side.y}; };
    FillPolygon(target, {beside(a, 1), beside(b, 1), beside(b, -1), beside(a, -1)}, colour);
}

void StrokePolygon(const View& target, Polygon polygon, double width, const Colour& colour) {
    if (!(width > 0)) return;
    width = std::min(width, kMaxStrokeWidth);
    // The sides that cutting adds must stay out of sight, mitres and all.
    const auto context = Trace(target, std::move(polygon), width * kMitreLimit / 2 + 1, colour);
    if (!context) return;
    cairo_set_line_width(context.get(), width);
    cairo_set_miter_limit(context.get(), kMitreLimit);
    cairo_stroke(context.get());
}

void FillPolygon(const View& target, Polygon polygon, const Colour& colour) {
    // One pixel of margin keeps the sides that cutting adds out of the target's antialiased edge.
    const auto context = Trace(target, std::move(polygon), 1, colour);
    if (!context) return;
    cairo_set_fill_rule(context.get(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(context.get());
}

void FillRect(const View& target, const Rect& rect, Pixel colour) {
    const Rect area = Intersection(rect, Bounds(target));
    for (int y = area.y; y < area.y + area.h; ++y) LayOverRow(PixelRow(target, y) + area.x, area.w, colour);
}

}  // namespace ZEL::Platform

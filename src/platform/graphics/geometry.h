/// Geometry in pixels; y grows downwards, and the centre of the first pixel is at (0.5, 0.5).
#pragma once

namespace ZEL::Platform {

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr bool Empty() const { return w < 1 || h < 1; }
    bool operator==(const Rect&) const = default;
};

struct PointF {
    double x = 0;
    double y = 0;
};

struct RectF {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool operator==(const RectF&) const = default;
};

constexpr RectF ToRectF(const Rect& rect) {
    return {1.0 * rect.x, 1.0 * rect.y, 1.0 * rect.w, 1.0 * rect.h};
}

/// What two rectangles have in common; all zeros when that is nothing. Safe for any values.
Rect Intersection(const Rect& a, const Rect& b);

}  // namespace ZEL::Platform

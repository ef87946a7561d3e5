/// Whole-pixel geometry; y grows downwards.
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

/// What two rectangles have in common; all zeros when that is nothing. Safe for any values.
Rect Intersection(const Rect& a, const Rect& b);

}  // namespace ZEL::Platform

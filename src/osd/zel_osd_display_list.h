/// What the flight display consists of, as plain values in the canvas's pixels.
/// Working a list out needs no renderer; `Painter` draws it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "osd/zel_osd_canvas.h"

namespace ZEL::OSD {

using Platform::Point;
using Platform::Rect;
using Platform::Size;

constexpr Point kCanvasCentre{kCanvasSize.width / 2, kCanvasSize.height / 2};

enum class Colour { White, Yellow, Red, Violet, Green, Black };
enum class Font { YaHei15, YaHei25, YaHei30, HeiTi25, SongTi20, Times14, Times15, Times20, Times25, Times30, Times100 };
enum class Bitmap { Shade, RedBar, OliveBar, Logo };

struct Line {
    Point from;
    Point to;
    float width;
    Colour colour = Colour::White;

    bool operator==(const Line&) const = default;
};

struct Circle {
    Point centre;
    int radius;
    float width;
    Colour colour = Colour::White;
};

/// Filled.
struct Triangle {
    std::array<Point, 3> corners;
    Colour colour = Colour::White;
};

/// Outlined and filled.
struct Figure {
    std::span<const Point> corners;  ///< A constant table.
    float width;
    Colour colour = Colour::White;
};

struct Box {
    Rect rect;
    float width;
    Colour colour = Colour::White;
    bool filled = false;

    bool operator==(const Box&) const = default;
};

/// A bitmap stretched over a rectangle.
struct Block {
    Bitmap bitmap;
    Rect rect;

    bool operator==(const Block&) const = default;
};

struct Text {
    std::wstring text;
    Rect box;  ///< The text starts at its top left and wraps at its right edge.
    Font font;
    Colour colour = Colour::White;
};

using Item = std::variant<Line, Circle, Triangle, Figure, Box, Block, Text>;

/// From the bottom up.
using DisplayList = std::vector<Item>;

}  // namespace ZEL::OSD

/// BGRA pixels as whole words.
#pragma once

#include <cstdint>

#include "platform/graphics/geometry.h"
#include "platform/graphics/picture.h"

namespace ZEL::Platform {

/// Blue in the lowest byte, alpha in the highest.
using Pixel = uint32_t;

constexpr int kPixelBytes = sizeof(Pixel);
constexpr Pixel kOpaque = 0xFF000000;

constexpr Pixel MakePixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return Pixel{alpha} << 24 | Pixel{red} << 16 | Pixel{green} << 8 | blue;
}

/// Each channel from 0 to 1, not premultiplied.
struct Colour {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

/// Channels outside 0 to 1 count as the nearer end.
Pixel Premultiplied(const Colour& colour);

inline Pixel* PixelRow(const View& view, int y) {
    return reinterpret_cast<Pixel*>(view.Row(0, y));
}

inline const Pixel* PixelRow(const ConstView& view, int y) {
    return reinterpret_cast<const Pixel*>(view.Row(0, y));
}

template <typename Byte>
Rect Bounds(const BasicView<Byte>& view) {
    return {0, 0, view.width, view.height};
}

/// The part of a view, of any format, that `rect` names. It must lie inside.
template <typename Byte>
BasicView<Byte> Crop(BasicView<Byte> view, const Rect& rect) {
    view.data[0] = view.Row(0, rect.y) + rect.x * (view.format == PixelFormat::Bgra ? kPixelBytes : 1);
    if (view.data[1]) view.data[1] = view.Row(1, rect.y / 2) + rect.x / 2 * (view.data[2] ? 1 : 2);
    if (view.data[2]) view.data[2] = view.Row(2, rect.y / 2) + rect.x / 2;
    view.width = rect.w;
    view.height = rect.h;
    return view;
}

/// Copies between views of one format and size. Of a source row longer than its stride only so much is taken.
void CopyPixels(const ConstView& source, const View& target);

}  // namespace ZEL::Platform

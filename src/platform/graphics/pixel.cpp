/*
 * Turns float colours into premultiplied pixel words, and copies views plane by plane, deriving
 * the chroma plane sizes from the luma size.
 */
#include "platform/graphics/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZEL::Platform {
namespace {

/// Unlike `std::clamp`, this also gets rid of NaN.
float ToUnit(float value) {
    return value > 0 ? std::min(value, 1.0F) : 0;
}

void CopyPlane(const ConstView& source, const View& target, int plane, int row_bytes, int rows) {
    // A stride may be negative, so its magnitude counts, and 64 bits keep `abs` defined even for
    // the lowest int. The target's stride is not consulted: its rows must have room for this
    // length.
    const size_t length = std::min<int64_t>(row_bytes, std::abs(int64_t{source.stride[plane]}));
    for (int y = 0; y < rows; ++y) std::memcpy(target.Row(plane, y), source.Row(plane, y), length);
}

}  // namespace

Pixel Premultiplied(const Colour& colour) {
    // Red 0.5 at alpha 0.5 gives 63.75, so 64; `level(1)` gives alpha itself, 127.5, so 128. No
    // channel can exceed alpha.
    const auto level = [&](float value) { return std::lround(ToUnit(value) * ToUnit(colour.alpha) * 255); };
    return MakePixel(level(colour.red), level(colour.green), level(colour.blue), level(1));
}

void CopyPixels(const ConstView& source, const View& target) {
    if (source.format == PixelFormat::Bgra) {
        return CopyPlane(source, target, 0, source.width * kPixelBytes, source.height);
    }
    CopyPlane(source, target, 0, source.width, source.height);
    // A width of 5 has 3 chroma columns, or 6 bytes a row where both chroma channels share a
    // plane.
    const int columns = (source.width + 1) / 2;
    const int rows = (source.height + 1) / 2;
    if (source.format != PixelFormat::I420) return CopyPlane(source, target, 1, 2 * columns, rows);
    CopyPlane(source, target, 1, columns, rows);
    CopyPlane(source, target, 2, columns, rows);
}

}  // namespace ZEL::Platform

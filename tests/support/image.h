#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/picture.h"

namespace ZEL::Test {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;

    /// Whether no channel differs by more than `tolerance`.
    bool Near(const Rgb& other, int tolerance = 2) const;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& stream, const Rgb& colour);

/// Pixels to look at, read from a window, a texture or a file.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;  ///< Packed rows.

    static Image Of(const Platform::ConstView& bgra_pixels);
    /// Decodes a picture file with the ffmpeg program.
    static Image Load(const std::string& path);
    /// Encodes with the ffmpeg program, in the format that the name ends with.
    void Save(const std::string& path) const;

    /// These two throw outside the image.
    Rgb At(int x, int y) const;
    int AlphaAt(int x, int y) const;

    /// How many pixels of `area` are within `tolerance` of `colour`.
    int Count(const Platform::Rect& area, const Rgb& colour, int tolerance = 2) const;
    /// The smallest rectangle around all pixels that are not within `tolerance` of `background`; empty without any.
    Platform::Rect InkBounds(const Rgb& background = {}, int tolerance = 2) const;
};

}  // namespace ZEL::Test

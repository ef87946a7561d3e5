#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/graphics/geometry.h"

namespace ZEL::Platform {

struct FontName {
    std::wstring family;
    std::wstring locale;
    int size = 0;  ///< The em, in pixels.

    bool operator<(const FontName& other) const {
        return std::tie(size, family, locale) < std::tie(other.size, other.family, other.locale);
    }
};

/// A text as the share of each pixel that it covers.
struct Ink {
    Rect box;  ///< Relative to the top left corner of the text.
    /// From 0 to 255, in packed rows. Words, and a width that is a multiple of eight, because vector code then takes
    /// even a row of one digit in whole steps.
    std::vector<uint32_t> coverage;
    double advance = 0;  ///< Where a following text would start.
};

/// Shapes and rasterises text with the system's fonts. Creating one takes milliseconds. One thread at a time uses it.
class FontEngine {
public:
    static constexpr int kMaxSize = 2048;
    static constexpr int kNoWrapping = 0;

    FontEngine();
    ~FontEngine();

    /// The text, `offset` of a pixel to the right and wrapped at `width`. Characters that the font lacks come from
    /// another, on the same baseline.
    Ink Rasterise(const FontName& font, std::wstring_view text, int width, double offset);

private:
    struct Pango;
    std::unique_ptr<Pango> _Pango;
};

}  // namespace ZEL::Platform

#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/graphics/pixel.h"
#include "platform/text/font.h"

namespace ZEL::Platform {

/// Draws text onto BGRA pixels. One thread at a time uses it.
///
/// A display's lines keep their words and change their numbers. So a line is cut into single digits and the runs
/// between them, and each such piece is rasterised once and then only stamped.
class Typesetter {
public:
    /// Starts at the top left of `box` and wraps at its right edge, if it has a width. Only the target cuts it off.
    void Draw(const View& target, const FontName& font, std::wstring_view text, const Rect& box, const Colour& colour);

private:
    /// Pieces start at quarters of a pixel.
    static constexpr int kPhases = 4;

    using Phases = std::array<std::optional<Ink>, kPhases>;
    struct TextHash : std::hash<std::wstring_view> {
        using is_transparent = void;
    };
    struct FontCache {
        std::unordered_map<std::wstring, Phases, TextHash, std::equal_to<>> pieces;
        std::map<std::pair<int, std::wstring>, Ink> paragraphs;  ///< By the width that they wrap at.
    };
    struct Placed {
        const Ink* ink;
        int x;
    };

    /// Fills `_Line`; false when the text is not one line of at most `width`.
    bool _SetLine(const FontName& font, FontCache& cache, std::wstring_view text, int width);
    const Ink& _Paragraph(const FontName& font, FontCache& cache, std::wstring_view text, int width);
    Ink _Rasterise(const FontName& font, std::wstring_view text, int width, double offset);

    std::optional<FontEngine> _Engine;
    std::map<FontName, FontCache> _Caches;
    size_t _CachedBytes = 0;
    std::vector<Placed> _Line;
};

}  // namespace ZEL::Platform

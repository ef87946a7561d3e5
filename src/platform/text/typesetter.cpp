/*
 * Draws a text by stamping cached ink onto the target. Draw first tries to set the text as one
 * line of small pieces. When its characters or its width rule that out, the font engine lays out
 * the whole text, which is then stamped as a single piece. Either way _Line ends up with pointers
 * into the caches, so these may only be emptied before a line is set.
 */
#include "platform/text/typesetter.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/pixel_rows.h"

namespace ZEL::Platform {
namespace {

/// The flight display needs a small part of this; names from a map may come without end.
constexpr size_t kMaxCachedBytes = 16 << 20;

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

/// Line breaks, tabs and right-to-left writing move the pieces of a text about.
bool NeedsWholeLayout(wchar_t c) {
    constexpr std::pair<wchar_t, wchar_t> kRanges[] = {{0x0, 0x1F},      {0x590, 0x8FF},   {0x200E, 0x200F},
                                                       {0x2028, 0x202E}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}};
    return std::ranges::any_of(kRanges, [c](const auto& range) { return c >= range.first && c <= range.second; });
}

std::wstring_view FirstPiece(std::wstring_view text) {
    // "ALT 120" is cut into "ALT ", "1", "2" and "0". The minimum of one takes a leading digit by
    // itself; an empty piece would keep the loop in _SetLine from ending.
    return text.substr(0, std::max<size_t>(std::ranges::find_if(text, IsDigit) - text.begin(), 1));
}

void Stamp(const View& target, const Ink& ink, int64_t x, int64_t y, Pixel colour) {
    x += ink.box.x;
    y += ink.box.y;
    // Compares in 64 bits; a position that passes fits the casts to int below.
    if (x >= target.width || y >= target.height || x + ink.box.w <= 0 || y + ink.box.h <= 0) return;

    const Rect area = Intersection({static_cast<int>(x), static_cast<int>(y), ink.box.w, ink.box.h}, Bounds(target));
    for (int row = area.y; row < area.y + area.h; ++row) {
        // Ink that starts at x = -3 is cut at 0, so the index skips the first three values of each
        // row.
        LayOverRow(PixelRow(target, row) + area.x, area.w, colour, &ink.coverage[(row - y) * ink.box.w + area.x - x]);
    }
}

}  // namespace

void Typesetter::Draw(const View& target, const FontName& font, std::wstring_view text, const Rect& box,
                      const Colour& colour) {
    if (_CachedBytes > kMaxCachedBytes) {
        _Caches.clear();
        _CachedBytes = 0;
    }
    FontCache& cache = _Caches[font];
    const int width = box.w > 0 ? box.w : FontEngine::kNoWrapping;
    if (!_SetLine(font, cache, text, width)) _Line = {{&_Paragraph(font, cache, text, width), 0}};

    const Pixel pixel = Premultiplied(colour);
    for (const Placed& piece : _Line) Stamp(target, *piece.ink, int64_t{box.x} + piece.x, box.y, pixel);
}

bool Typesetter::_SetLine(const FontName& font, FontCache& cache, std::wstring_view text, int width) {
    if (std::ranges::any_of(text, NeedsWholeLayout)) return false;

    _Line.clear();
    for (double pen = 0; !text.empty();) {
        const std::wstring_view piece = FirstPiece(text);
        text.remove_prefix(piece.size());
        auto entry = cache.pieces.find(piece);
        if (entry == cache.pieces.end()) entry = cache.pieces.emplace(piece, Phases{}).first;

        // A pen at 10.3 gives 41 quarters: phase 1 at pixel 10. A pen at 10.9 gives 44: phase 0 at
        // pixel 11. A negative pen counts as 0, since a negative remainder would index outside the
        // array.
        const long quarters = std::lround(std::max(pen, 0.0) * kPhases);
        std::optional<Ink>& ink = entry->second[quarters % kPhases];
        if (!ink) ink = _Rasterise(font, piece, FontEngine::kNoWrapping, 1.0 * (quarters % kPhases) / kPhases);
        // The address holds while more pieces come in, because an unordered_map does not move its
        // elements when it grows.
        _Line.push_back({&*ink, static_cast<int>(quarters / kPhases)});
        pen += ink->advance;
        // Leaves _Line partly filled, which is fine as Draw then replaces it.
        if (width != FontEngine::kNoWrapping && pen > width) return false;
    }
    return true;
}

const Ink& Typesetter::_Paragraph(const FontName& font, FontCache& cache, std::wstring_view text, int width) {
    std::pair<int, std::wstring> key(width, text);
    const auto entry = cache.paragraphs.find(key);
    if (entry != cache.paragraphs.end()) return entry->second;
    return cache.paragraphs.emplace(std::move(key), _Rasterise(font, text, width, 0)).first->second;
}

Ink Typesetter::_Rasterise(const FontName& font, std::wstring_view text, int width, double offset) {
    if (!_Engine) _Engine.emplace();
    Ink ink = _Engine->Rasterise(font, text, width, offset);
    _CachedBytes += sizeof(Phases) + text.size() * sizeof(wchar_t) + ink.coverage.size() * sizeof(uint32_t);
    return ink;
}

}  // namespace ZEL::Platform

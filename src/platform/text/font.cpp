#include "platform/text/font.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>

#include "platform/graphics/cairo.h"
#include "platform/system/unicode.h"

namespace ZEL::Platform {
namespace {

template <typename T>
using Object = Owned<T, g_object_unref>;

/// The installed fonts that serve a family, and the measures, in ems, that the displays are laid out for.
struct Face {
    std::wstring_view family;
    const char* fonts;
    double baseline;
    double line_height;
};

// Left to itself, fontconfig picks fonts so much wider that the columns of the flight display run into each other.
constexpr Face kFaces[] = {
    {L"Times New Roman", "Liberation Serif,Noto Sans CJK SC", 0.891, 1.15},
    {L"微软雅黑", "Noto Sans CJK SC", 1.058, 1.32},
    {L"黑体", "Noto Sans CJK SC", 0.859, 1.14},
    {L"宋体", "Noto Serif CJK SC", 0.859, 1.14},
    {L"楷体", "Noto Serif CJK SC", 0.859, 1.14},
};
constexpr Face kOtherFace{L"", nullptr, 0.9, 1.2};

/// No more of a text than this is rasterised, however long it is.
constexpr Rect kPage{-512, -512, 4608, 3072};
constexpr size_t kMaxCharacters = 4096;

const Face& FaceOf(std::wstring_view family) {
    const auto* face = std::ranges::find(kFaces, family, &Face::family);
    return face != std::end(kFaces) ? *face : kOtherFace;
}

/// Calls `use` with each line and the height of its baseline, which no fallback font can move.
void ForEachLine(PangoLayout* layout, const FontName& font, auto use) {
    const Face& face = FaceOf(font.family);
    int number = 0;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next, ++number) {
        const long baseline = std::lround(font.size * (face.baseline + number * face.line_height));
        if (baseline > kPage.y + kPage.h + font.size) break;
        auto* runs = static_cast<PangoLayoutLine*>(line->data);
        // Pango lines the runs up by the baseline of the first one's script, which for Chinese is the foot of the em.
        for (GSList* run = runs->runs; run; run = run->next) static_cast<PangoLayoutRun*>(run->data)->y_offset = 0;
        use(runs, static_cast<int>(baseline));
    }
}

Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty() || b.Empty()) return a.Empty() ? b : a;
    const Point corner{std::min(a.x, b.x), std::min(a.y, b.y)};
    return {corner.x, corner.y, std::max(a.x + a.w, b.x + b.w) - corner.x, std::max(a.y + a.h, b.y + b.h) - corner.y};
}

}  // namespace

struct FontEngine::Pango {
    // A map of our own: Pango's default one belongs to the thread that first asked for it.
    Object<PangoFontMap> fonts{pango_cairo_font_map_new()};
    Object<PangoContext> context{pango_font_map_create_context(fonts.get())};

    Object<PangoLayout> LayOut(const FontName& font, std::wstring_view text, int width) const {
        const char* mapped = FaceOf(font.family).fonts;
        const Owned<PangoFontDescription, pango_font_description_free> description(pango_font_description_new());
        pango_font_description_set_family(description.get(), mapped ? mapped : WideToNarrow(font.family).c_str());
        pango_font_description_set_absolute_size(description.get(), font.size * PANGO_SCALE);
        pango_context_set_language(context.get(), pango_language_from_string(WideToNarrow(font.locale).c_str()));

        Object<PangoLayout> layout(pango_layout_new(context.get()));
        pango_layout_set_font_description(layout.get(), description.get());
        pango_layout_set_auto_dir(layout.get(), FALSE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        if (width != kNoWrapping) pango_layout_set_width(layout.get(), std::min(width, kPage.w) * PANGO_SCALE);
        const Owned<PangoAttrList, pango_attr_list_unref> attributes(pango_attr_list_new());
        pango_attr_list_insert(attributes.get(), pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout.get(), attributes.get());
        pango_layout_set_text(layout.get(), WideToNarrow(text.substr(0, kMaxCharacters)).c_str(), -1);
        return layout;
    }
};

FontEngine::FontEngine() : _Pango(std::make_unique<Pango>()) {
    const Owned<cairo_font_options_t, cairo_font_options_destroy> options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(_Pango->context.get(), options.get());
    pango_context_set_round_glyph_positions(_Pango->context.get(), FALSE);
}

FontEngine::~FontEngine() = default;

Ink FontEngine::Rasterise(const FontName& font, std::wstring_view text, int width, double offset) {
    constexpr int kSlack = 2;  // for the offset, and for what hinting moves
    const auto layout = _Pango->LayOut(font, text, width);

    Ink ink;
    ForEachLine(layout.get(), font, [&](PangoLayoutLine* line, int baseline) {
        PangoRectangle inked, logical;
        pango_layout_line_get_extents(line, &inked, &logical);
        ink.advance = pango_units_to_double(logical.width);
        pango_extents_to_pixels(&inked, nullptr);
        if (inked.width == 0) return;
        const Rect box{inked.x - 1, baseline + inked.y - 1, inked.width + 1 + kSlack, inked.height + kSlack};
        ink.box = Union(ink.box, Intersection(box, kPage));
    });
    if (ink.box.Empty()) return ink;

    ink.box.w = (ink.box.w + 7) / 8 * 8;
    std::vector<uint8_t> mask(static_cast<size_t>(ink.box.w) * ink.box.h);
    const auto context = DrawInto(mask.data(), CAIRO_FORMAT_A8, ink.box.w, ink.box.h, ink.box.w);
    // As outlines: Cairo would move the glyphs themselves to whole pixels, which spaces small letters unevenly.
    ForEachLine(layout.get(), font, [&](PangoLayoutLine* line, int baseline) {
        cairo_move_to(context.get(), offset - ink.box.x, baseline - ink.box.y);
        pango_cairo_layout_line_path(context.get(), line);
    });
    cairo_fill(context.get());
    ink.coverage.assign(mask.begin(), mask.end());
    return ink;
}

}  // namespace ZEL::Platform

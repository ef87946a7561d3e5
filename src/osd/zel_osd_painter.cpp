/*
 * Creates the fonts, brushes and bitmaps once, from the tables below, and draws display items with
 * them. `Paint` passes each item to the `_Paint` overload for its type. Outlines and fills share
 * one geometry object and texts share one format per font, so the brush is set anew before each
 * drawing.
 */
#include "osd/zel_osd_painter.h"

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "spatial/zel_known_cst.h"

namespace ZEL::OSD {
namespace {

using namespace Render;

constexpr wchar_t kYaHei[] = L"微软雅黑";
constexpr wchar_t kTimes[] = L"Times New Roman";

// Every `Font` that a text may carry needs a row here, since `_Paint` looks it up with `at`, which
// throws for a missing key. The same holds for colours and bitmaps in the tables that follow.
constexpr struct {
    Font font;
    const wchar_t* family;
    int size;
} kFonts[] = {
    {Font::YaHei15, kYaHei, 15},  {Font::YaHei25, kYaHei, 25},   {Font::YaHei30, kYaHei, 30},
    {Font::HeiTi25, L"黑体", 25}, {Font::SongTi20, L"宋体", 20}, {Font::Times14, kTimes, 14},
    {Font::Times15, kTimes, 15},  {Font::Times20, kTimes, 20},   {Font::Times25, kTimes, 25},
    {Font::Times30, kTimes, 30},  {Font::Times100, kTimes, 100},
};

constexpr struct {
    Colour colour;
    float red;
    float green;
    float blue;
} kBrushes[] = {
    {Colour::White, 1, 1, 1},     {Colour::Yellow, 1, 1, 0},   {Colour::Red, 1, 0, 0},
    {Colour::Violet, 0.6F, 0, 1}, {Colour::Green, 0, 0.7F, 0}, {Colour::Black, 0, 0, 0},
};

constexpr struct {
    Bitmap bitmap;
    VBitmap::InitParameter pixel;
} kSolidBitmaps[] = {
    {Bitmap::Shade, {0, 0, 0, 255, 1, 1}},
    {Bitmap::RedBar, {255, 0, 0, 255, 1, 1}},
    {Bitmap::OliveBar, {190, 190, 0, 255, 1, 1}},
};

// Applies to `Shade` alone, when it is drawn; the other bitmaps are drawn with opacity 1.
constexpr float kShadeOpacity = 0.5F;
constexpr char kLogoFile[] = "VELMAR_LOGO_BLACK.png";

/// Null when there is no usable file.
std::shared_ptr<VBitmap> LoadLogo(const std::shared_ptr<VRenderer>& renderer) {
    // A missing file, one that does not decode and an exception all end in null, so the display
    // works on without a logo.
    try {
        // OpenCV would print a warning.
        if (!std::filesystem::is_regular_file(kLogoFile)) return nullptr;
        // Its first call registers GDAL's drivers.
        const auto lock = LockGdalDrivers();
        // `IMREAD_COLOR` gives three channels in the order blue, green, red, whatever the file
        // holds.
        const cv::Mat colours = cv::imread(kLogoFile, cv::IMREAD_COLOR);
        if (colours.empty()) return nullptr;

        // With alpha 0 the logo's colours are added to the picture, so its black background does not show.
        cv::Mat pixels = cv::Mat::zeros(colours.size(), CV_8UC4);
        // The pairs copy channels 0, 1 and 2 to the same places. Channel 3 is not named and keeps
        // the 0 it was created with; `mixChannels` needs its destination allocated beforehand.
        cv::mixChannels(colours, pixels, {0, 0, 1, 1, 2, 2});
        return VBitmap::CreateInstance(renderer, pixels.data, pixels.cols, pixels.rows, static_cast<int>(pixels.step));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

Painter::Painter(const std::shared_ptr<VRenderer>& renderer) : _Shapes(VGeometric::CreateInstance(renderer)) {
    for (const auto& [font, family, size] : kFonts) {
        _Fonts[font] = VTextFormat::CreateInstance(renderer, {family, L"zh-CN", size});
    }
    for (const auto& [colour, red, green, blue] : kBrushes) {
        // The brush takes blue first, the reverse of the table: violet, listed as 0.6, 0, 1, is
        // passed as 1, 0, 0.6 with alpha 1.
        _Brushes[colour] = VColorBrush::CreateInstance(renderer, {blue, green, red, 1});
    }
    for (const auto& [bitmap, pixel] : kSolidBitmaps) _Bitmaps[bitmap] = VBitmap::CreateInstance(renderer, pixel);
    // Stored even when null, so that `at` finds the key and drawing a logo block does nothing
    // instead of throwing.
    _Bitmaps[Bitmap::Logo] = LoadLogo(renderer);
}

void Painter::Paint(const Item& item) {
    // An item type without a matching `_Paint` overload fails to compile here.
    std::visit([this](const auto& shape) { _Paint(shape); }, item);
}

// The colour stays set on the shared object, so use the returned reference before asking for
// another colour.
VGeometric& Painter::_ShapesIn(Colour colour) {
    _Shapes->SetColorBrush(_Brushes.at(colour));
    return *_Shapes;
}

void Painter::_Paint(const Line& line) {
    _ShapesIn(line.colour).DrawLine(line.from, line.to, line.width);
}

void Painter::_Paint(const Circle& circle) {
    _ShapesIn(circle.colour).DrawEllipse(circle.centre, circle.radius, circle.radius, circle.width);
}

void Painter::_Paint(const Triangle& triangle) {
    _ShapesIn(triangle.colour).FillTriangle(triangle.corners[0], triangle.corners[1], triangle.corners[2]);
}

void Painter::_Paint(const Figure& figure) {
    _ShapesIn(figure.colour).DrawPath(figure.corners, figure.width, true);
}

void Painter::_Paint(const Box& box) {
    VGeometric& shapes = _ShapesIn(box.colour);
    shapes.DrawRectangle(box.rect, box.width);
    if (box.filled) shapes.FillRectangle(box.rect);
}

void Painter::_Paint(const Block& block) {
    if (const auto& bitmap = _Bitmaps.at(block.bitmap)) {
        bitmap->DrawBitmap(block.rect, block.bitmap == Bitmap::Shade ? kShadeOpacity : 1);
    }
}

void Painter::_Paint(const Text& text) {
    VTextFormat& format = *_Fonts.at(text.font);
    // Texts of one font can differ in colour, black on a bar and white elsewhere, so the format's
    // last brush cannot be relied on.
    format.SetColorBrush(_Brushes.at(text.colour));
    format.DrawText(text.text, text.box);
}

}  // namespace ZEL::OSD

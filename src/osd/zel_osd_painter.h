#pragma once

#include <map>
#include <memory>

#include "osd/zel_osd_display_list.h"
#include "zelrenderer/zel_renderer_drawing.h"

namespace ZEL::OSD {

/// Owns the display's fonts, brushes and bitmaps on one renderer, and draws with them.
class Painter {
public:
    /// Reads the logo from the working folder; without the file there is none.
    explicit Painter(const std::shared_ptr<Render::VRenderer>& renderer);

    /// Inside the renderer's drawing bracket.
    void Paint(const Item& item);

private:
    Render::VGeometric& _ShapesIn(Colour colour);
    void _Paint(const Line& line);
    void _Paint(const Circle& circle);
    void _Paint(const Triangle& triangle);
    void _Paint(const Figure& figure);
    void _Paint(const Box& box);
    void _Paint(const Block& block);
    void _Paint(const Text& text);

    std::map<Font, std::shared_ptr<Render::VTextFormat>> _Fonts;
    std::map<Colour, std::shared_ptr<Render::VColorBrush>> _Brushes;
    std::map<Bitmap, std::shared_ptr<Render::VBitmap>> _Bitmaps;
    std::shared_ptr<Render::VGeometric> _Shapes;
};

}  // namespace ZEL::OSD

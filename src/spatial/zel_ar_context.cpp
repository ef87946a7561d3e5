#include "spatial/zel_ar_context.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "spatial/zel_ar_view.h"
#include "zelcommon/zel_exception.h"
#include "zelrenderer/zel_renderer_drawing.h"

namespace ZEL::Motion {
namespace {

using namespace Render;

struct DefaultColours {
    const char* without_pen_colour;
    VColor when_unreadable;
};

constexpr DefaultColours kPointColours{"#008000", {0, 255, 0, 255}};
constexpr DefaultColours kLineColours{"#FF0000", {255, 0, 0, 255}};
constexpr DefaultColours kNameColours{"#000000", {0, 0, 0, 255}};

constexpr int kMarkerRadius = 4;
constexpr float kMarkerStroke = 8 / 1.5F;
constexpr float kDefaultLineWidth = 2;
constexpr int kNameSize = 36;
/// So many cover the picture. More would also outgrow the renderer's store of rasterised words, and laying all names
/// out anew for each picture slows the video to a few pictures a second.
constexpr size_t kMaxNameCharacters = 2000;

VColor ChooseColour(const FeatureLook& look, const Pen& pen, const DefaultColours& defaults) {
    const std::string text = look.colour.value_or(pen.colour.empty() ? defaults.without_pen_colour : pen.colour);
    VColor colour{.alpha = 255};
    const int fields =
        std::sscanf(text.c_str(), "#%2hhx%2hhx%2hhx%2hhx", &colour.red, &colour.green, &colour.blue, &colour.alpha);
    return fields >= 3 ? colour : defaults.when_unreadable;
}

/// Above the point, beginning to its left.
VRect NameBox(VPoint point) {
    return {static_cast<int>(point.x + 0.5 - 120), static_cast<int>(point.y + 0.5 - 76.8), 384, 96};
}

/// The row at and above which points go without their names, because those below, which in a slanting view are the
/// nearer ones, have used up the room.
int CrowdedRow(const ARView& view, const ARMap& map) {
    std::vector<std::pair<int, size_t>> names;
    for (const MapFeature& feature : map.features) {
        for (const GeoPosition& point : feature.points) {
            if (const auto pixel = view.ProjectPoint(point)) names.emplace_back(pixel->y, feature.name.size());
        }
    }
    std::ranges::sort(names, std::greater());
    size_t characters = 0;
    for (const auto& [row, length] : names) {
        characters += length;
        if (characters > kMaxNameCharacters) return row;
    }
    return std::numeric_limits<int>::min();
}

/// Draws the features of one picture.
class FeaturePainter {
public:
    FeaturePainter(const std::shared_ptr<VRenderer>& renderer, const ARView& view, const ARMap& map,
                   const ARSettings& settings)
        : _Renderer(renderer), _View(view), _Lines(settings.lines), _Shapes(VGeometric::CreateInstance(renderer)) {
        if (settings.points.shown && map.point_pen) {
            _PointBrush = _MakeBrush(ChooseColour(settings.points, *map.point_pen, kPointColours));
        }
        if (settings.names.shown && map.name_pen) {
            _Names = VTextFormat::CreateInstance(renderer, {L"微软雅黑", L"zh-CN", kNameSize});
            _Names->SetColorBrush(_MakeBrush(ChooseColour(settings.names, *map.name_pen, kNameColours)));
            _CrowdedRow = CrowdedRow(view, map);
        }
    }

    void DrawFeature(const MapFeature& feature) {
        if (_Lines.shown) {
            for (const MapLine& line : feature.lines) _DrawLine(line);
        }
        if (_PointBrush || _Names) _DrawPoints(feature);
    }

private:
    void _DrawLine(const MapLine& line) {
        if (!_View.MayShow(line.bounds)) return;
        const std::vector<Segment> segments = _View.ProjectLine(line.vertices);
        if (segments.empty()) return;
        _Shapes->SetColorBrush(_MakeBrush(ChooseColour(_Lines, line.pen, kLineColours)));
        for (const Segment& segment : segments) {
            _Shapes->DrawLine(segment.from, segment.to, line.pen.width.value_or(kDefaultLineWidth));
        }
    }

    void _DrawPoints(const MapFeature& feature) {
        std::vector<VPoint> pixels;
        for (const GeoPosition& point : feature.points) {
            if (const auto pixel = _View.ProjectPoint(point)) pixels.push_back(*pixel);
        }
        if (pixels.empty()) return;
        if (_PointBrush) {
            _Shapes->SetColorBrush(_PointBrush);
            for (VPoint pixel : pixels) _Shapes->DrawEllipse(pixel, kMarkerRadius, kMarkerRadius, kMarkerStroke);
        }
        if (_Names) {
            for (VPoint pixel : pixels) {
                if (pixel.y > _CrowdedRow) _Names->DrawText(feature.name, NameBox(pixel));
            }
        }
    }

    std::shared_ptr<VColorBrush> _MakeBrush(VColor colour) const {
        return VColorBrush::CreateInstance(
            _Renderer, {colour.blue / 255.0F, colour.green / 255.0F, colour.red / 255.0F, colour.alpha / 255.0F});
    }

    const std::shared_ptr<VRenderer>& _Renderer;
    const ARView& _View;
    const FeatureLook& _Lines;
    std::shared_ptr<VGeometric> _Shapes;
    std::shared_ptr<VColorBrush> _PointBrush;  ///< Null while points are not drawn.
    std::shared_ptr<VTextFormat> _Names;       ///< Null while names are not drawn.
    int _CrowdedRow = 0;
};

}  // namespace

ARContext::ARContext(const std::string& vector_path, const std::string& camera_path, const std::string& style_path) {
    try {
        _Map = LoadMap(vector_path, style_path);
        _Frame = LoadCameraConfig(camera_path);
    } catch (...) {
        // Some of GDAL's drivers let their parser's exceptions out. The picture goes on without a map.
        LogCurrentException("AR overlay");
    }
}

void ARContext::Draw(const std::shared_ptr<VRenderer>& renderer, VSize picture, const Pose& pose,
                     const ARSettings& settings) const {
    const ARView view(_Frame, pose, picture);
    if (!view.IsReliable()) return;
    FeaturePainter painter(renderer, view, _Map, settings);
    for (const MapFeature& feature : _Map.features) painter.DrawFeature(feature);
}

}  // namespace ZEL::Motion

/// Antialiased shapes on BGRA pixels. Any coordinates are safe. Strokes lie centred on the outline, with flat ends
/// and mitred corners; a width that is not positive draws nothing.
#pragma once

#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/pixel.h"

namespace ZEL::Platform {

/// The corners of a closed figure.
using Polygon = std::vector<PointF>;

Polygon EllipseOutline(PointF centre, double radius_x, double radius_y);

void StrokeLine(const View& target, PointF a, PointF b, double width, const Colour& colour);
void StrokePolygon(const View& target, Polygon polygon, double width, const Colour& colour);
/// Where the outline crosses itself, inside and outside alternate.
void FillPolygon(const View& target, Polygon polygon, const Colour& colour);
/// Lays a premultiplied colour over whole pixels.
void FillRect(const View& target, const Rect& rect, Pixel colour);

}  // namespace ZEL::Platform

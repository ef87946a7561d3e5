/// The AR overlay's three input files, read into plain values so that drawing needs nothing of GDAL.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <Eigen/Geometry>

#include "spatial/zel_geo_camera.h"

namespace ZEL::Motion {

/// What a style's pen says.
struct Pen {
    std::string colour;  ///< Empty when it names none.
    std::optional<float> width;
};

struct MapLine {
    std::vector<GeoPosition> vertices;
    Eigen::AlignedBox2d bounds;  ///< Of the latitudes and longitudes.
    Pen pen;
};

struct MapFeature {
    std::vector<MapLine> lines;  ///< Polygons' rings too; only those whose style is a pen.
    std::vector<GeoPosition> points;
    std::wstring name;
};

struct ARMap {
    std::vector<MapFeature> features;
    /// Each is missing when the style table has no pen for that kind, which is then not drawn.
    std::optional<Pen> point_pen;
    std::optional<Pen> name_pen;
};

/// Reads every feature of a dataset in any of GDAL's vector formats, with coordinates in WGS-84 degrees. A missing
/// style table is written with the default styles. What cannot be read is left out.
ARMap LoadMap(const std::string& vector_path, const std::string& style_path);

/// The frame of the option that the camera's XML file selects; zeros when there is none.
FrameSize LoadCameraConfig(const std::string& path);

}  // namespace ZEL::Motion

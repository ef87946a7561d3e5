#pragma once

#include <optional>
#include <span>
#include <vector>

#include <Eigen/Geometry>

#include "platform/graphics/geometry.h"
#include "spatial/zel_geo_camera.h"

namespace ZEL::Motion {

struct Segment {
    Platform::Point from;
    Platform::Point to;
};

/// Where places on the map fall in one picture. Any values are safe: what has no finite place near the picture is left
/// out.
class ARView {
public:
    ARView(const FrameSize& frame, const Pose& pose, Platform::Size picture);

    /// False while the camera looks too near the horizon, or the aircraft banks too much, for the map to fit.
    bool IsReliable() const { return _Reliable; }

    /// A quick test, for a box of latitudes and longitudes on the ground, that spares projecting most of a large map.
    bool MayShow(const Eigen::AlignedBox2d& ground) const;

    /// An altitude of 0 means on the ground.
    std::optional<Platform::Point> ProjectPoint(GeoPosition point) const;
    /// The vertices lie on the ground, whatever their altitudes.
    std::vector<Segment> ProjectLine(std::span<const GeoPosition> vertices) const;

private:
    bool _MayShow(const Eigen::AlignedBox2d& area, double altitude) const;
    Eigen::Matrix2Xd _ToPixels(const Spatial::Points& geodetic) const;

    GeoCamera _Camera;
    bool _Reliable;
    Eigen::Matrix3d _ImageToPixel;
    Eigen::AlignedBox2d _Surroundings;  ///< The picture with a margin, in pixels.
    /// In each row, the inward normal of the plane through the camera and one edge of the surroundings.
    Eigen::Matrix<double, 4, 3> _Sides;
    Eigen::AlignedBox2d _Footprint;  ///< The latitudes and longitudes whose points are shown.
};

}  // namespace ZEL::Motion

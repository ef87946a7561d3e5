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

    /// An altitude of 0 means on the ground.
    std::optional<Platform::Point> ProjectPoint(GeoPosition point) const;
    /// The vertices lie on the ground, whatever their altitudes.
    std::vector<Segment> ProjectLine(std::span<const GeoPosition> vertices) const;

private:
    Eigen::Matrix2Xd _ToPixels(const Spatial::Points& geodetic) const;

    GeoCamera _Camera;
    bool _Reliable;
    Eigen::Matrix3d _ImageToPixel;
    Eigen::AlignedBox2d _Surroundings;              ///< The picture with a margin, in pixels.
    std::optional<Eigen::AlignedBox2d> _Footprint;  ///< Latitudes and longitudes worth projecting; none means all.
};

}  // namespace ZEL::Motion

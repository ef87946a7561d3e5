#include "spatial/zel_ar_view.h"

#include <algorithm>
#include <cmath>

namespace ZEL::Motion {
namespace {

using Eigen::AlignedBox2d;
using Eigen::Vector2d;

constexpr double kMaxTilt = 70 * kRadiansPerDegree;
constexpr double kMaxRoll = 5 * kRadiansPerDegree;
constexpr double kFootprintMargin = 0.2;  // degrees
/// Pixels beyond each edge of the picture from which a name or a broad line may still reach into it. No more than
/// that: in a flat view, a little more at the top takes in many kilometres of the map.
constexpr struct {
    double left = 264;
    double top = 64;
    double right = 120;
    double bottom = 80;
} kMargin;

/// Takes a pixel (1, x, y) to the image plane: the least-squares fit of the picture's centre and corners to the
/// frustum's.
Eigen::Matrix3d FitImageMapping(const Spatial::FrustumPoints& frustum, double width, double height) {
    const Spatial::FrustumPoints pixels{
        {1, 1, 1, 1, 1},
        {width / 2 - 0.5, 0.5, width - 0.5, width - 0.5, 0.5},
        {height / 2 - 0.5, height - 0.5, height - 0.5, 0.5, 0.5},
    };
    return frustum * pixels.transpose() * (pixels * pixels.transpose()).inverse();
}

/// Corners of the picture that show the sky do not count.
AlignedBox2d FootprintBox(const GeoCamera& camera) {
    const Spatial::Points corners = camera.PixelToGeodetic(camera.Frustum().rightCols<4>());
    AlignedBox2d box;
    for (const auto corner : corners.colwise()) {
        if (corner.allFinite()) box.extend(corner.head<2>());
    }
    return {box.min().array() - kFootprintMargin, box.max().array() + kFootprintMargin};
}

Eigen::Matrix<double, 4, 3> SideNormals(const GeoCamera& camera, const Eigen::Matrix3d& pixel_to_image,
                                        const AlignedBox2d& pixels) {
    const Vector2d& low = pixels.min();
    const Vector2d& high = pixels.max();
    const Eigen::Matrix<double, 3, 4> corners{
        {1, 1, 1, 1},
        {low.x(), high.x(), high.x(), low.x()},
        {low.y(), low.y(), high.y(), high.y()},
    };
    const Spatial::Points edges = camera.PixelToDirection(pixel_to_image * corners);
    Eigen::Matrix<double, 4, 3> normals;
    for (int side = 0; side < 4; ++side) normals.row(side) = edges.col((side + 1) % 4).cross(edges.col(side));
    return normals;
}

/// Clamped as well, against what rounding leaves of a cut through huge values.
Platform::Point RoundInto(const AlignedBox2d& box, const Vector2d& pixel) {
    const Vector2d inside = pixel.cwiseMax(box.min()).cwiseMin(box.max());
    return {static_cast<int>(std::lround(inside.x())), static_cast<int>(std::lround(inside.y()))};
}

/// Cuts rather than clamps, so that a line to a far-off end keeps its direction.
std::optional<Segment> CutToBox(const AlignedBox2d& box, const Vector2d& from, const Vector2d& to) {
    const Vector2d step = to - from;
    if (!step.allFinite()) return std::nullopt;
    double enter = 0;
    double leave = 1;
    for (int axis = 0; axis < 2; ++axis) {
        const double to_minimum = box.min()[axis] - from[axis];
        const double to_maximum = box.max()[axis] - from[axis];
        if (step[axis] != 0) {
            enter = std::max(enter, std::min(to_minimum / step[axis], to_maximum / step[axis]));
            leave = std::min(leave, std::max(to_minimum / step[axis], to_maximum / step[axis]));
        } else if (to_minimum > 0 || to_maximum < 0) {
            return std::nullopt;
        }
    }
    if (enter > leave) return std::nullopt;
    return Segment{RoundInto(box, from + enter * step), RoundInto(box, from + leave * step)};
}

}  // namespace

ARView::ARView(const FrameSize& frame, const Pose& pose, Platform::Size picture)
    : _Camera(frame, pose),
      _Reliable(_Camera.TiltAngle() < kMaxTilt && std::abs(pose.platform.roll) < kMaxRoll),
      _ImageToPixel(FitImageMapping(_Camera.Frustum(), picture.width, picture.height).inverse()),
      _Surroundings(Vector2d(-kMargin.left, -kMargin.top),
                    Vector2d(picture.width + kMargin.right, picture.height + kMargin.bottom)),
      _Sides(SideNormals(_Camera, _ImageToPixel.inverse(), _Surroundings)),
      _Footprint(FootprintBox(_Camera)) {}

bool ARView::MayShow(const AlignedBox2d& ground) const {
    return _MayShow(ground, _Camera.GetReferenceHeight());
}

std::optional<Platform::Point> ARView::ProjectPoint(GeoPosition point) const {
    if (point.altitude == 0) point.altitude = _Camera.GetReferenceHeight();
    const Vector2d place(point.latitude, point.longitude);
    if (!_Footprint.contains(place) || !_MayShow(AlignedBox2d(place), point.altitude)) return std::nullopt;
    const Eigen::Matrix2Xd pixels = _ToPixels(Eigen::Vector3d(point.latitude, point.longitude, point.altitude));
    if (pixels.cols() == 0 || !_Surroundings.contains(pixels.col(0))) return std::nullopt;
    return RoundInto(_Surroundings, pixels.col(0));
}

std::vector<Segment> ARView::ProjectLine(std::span<const GeoPosition> vertices) const {
    Spatial::Points geodetic(3, vertices.size());
    for (Eigen::Index i = 0; i < geodetic.cols(); ++i) {
        geodetic.col(i) << vertices[i].latitude, vertices[i].longitude, _Camera.GetReferenceHeight();
    }
    const Eigen::Matrix2Xd pixels = _ToPixels(geodetic);

    std::vector<Segment> segments;
    for (Eigen::Index i = 0; i + 1 < pixels.cols(); ++i) {
        const std::optional<Segment> segment = CutToBox(_Surroundings, pixels.col(i), pixels.col(i + 1));
        if (segment) segments.push_back(*segment);
    }
    return segments;
}

bool ARView::_MayShow(const AlignedBox2d& area, double altitude) const {
    const GeoPosition& camera = _Camera.GetPosition();
    const Vector2d centre = area.center();
    const Eigen::Vector3d offset(centre.x() - camera.latitude, centre.y() - camera.longitude,
                                 altitude - camera.altitude);
    // For each side, how far inside it the area's innermost corner lies.
    const Eigen::Vector4d inside = _Sides * offset + _Sides.leftCols<2>().cwiseAbs() * (area.sizes() / 2);
    return !(inside.array() < 0).any();
}

Eigen::Matrix2Xd ARView::_ToPixels(const Spatial::Points& geodetic) const {
    Spatial::Points image = _Camera.GeodeticToPixel(geodetic);
    image.row(2).setOnes();
    return _ImageToPixel.bottomRows<2>().lazyProduct(image);
}

}  // namespace ZEL::Motion

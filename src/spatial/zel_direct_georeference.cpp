#include "spatial/zel_direct_georeference.h"

#include <cmath>
#include <limits>

#include <Eigen/Geometry>

namespace ZEL::Spatial {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// The camera's height above the ground, divided by this, is the distance of the clipping plane.
constexpr double kNearPlaneDivisor = 300;

/// From the camera's axes to the gimbal's forward, right and down; by convention, row by row.
constexpr double kAxes[4][9] = {
    {0, 0, 1, 1, 0, 0, 0, 1, 0},
    {0, 0, -1, 0, -1, 0, -1, 0, 0},
    {0, 0, -1, 0, 1, 0, 1, 0, 0},
    {0, 0, -1, 1, 0, 0, 0, -1, 0},
};

Matrix3d Rotation(const Attitude& attitude) {
    using Eigen::AngleAxisd;
    return (AngleAxisd(attitude.yaw, Vector3d::UnitZ()) * AngleAxisd(attitude.pitch, Vector3d::UnitY()) *
            AngleAxisd(attitude.roll, Vector3d::UnitX()))
        .toRotationMatrix();
}

Vector3d ToColumn(const GeoPosition& position) {
    return {position.latitude, position.longitude, position.altitude};
}

}  // namespace

double Ellipsoid::Eccentricity() const {
    if (std::abs(inverse_flattening) < 1e-13) return 0;
    if (inverse_flattening < 0.5) return -1;
    const double flattening = 1 / inverse_flattening;
    return std::sqrt(flattening * (2 - flattening));
}

Vector3d MetresPerUnit(const GeoPosition& at, const Ellipsoid& ellipsoid) {
    const double latitude = at.latitude * kRadiansPerDegree;
    const double e2 = std::pow(ellipsoid.Eccentricity(), 2);
    const double w2 = 1 - e2 * std::sin(latitude) * std::sin(latitude);
    const double meridian_radius = ellipsoid.semi_major_axis * (1 - e2) / std::pow(w2, 1.5) + at.altitude;
    const double normal_radius = ellipsoid.semi_major_axis / std::sqrt(w2) + at.altitude;
    return {meridian_radius * kRadiansPerDegree, normal_radius * std::cos(latitude) * kRadiansPerDegree, -1};
}

Points GeodeticToMetric(const GeoPosition& reference, const Ellipsoid& ellipsoid, const Points& geodetic) {
    return MetresPerUnit(reference, ellipsoid).asDiagonal() * (geodetic.colwise() - ToColumn(reference));
}

Points MetricToGeodetic(const GeoPosition& reference, const Ellipsoid& ellipsoid, const Points& metric) {
    const Vector3d units_per_metre = MetresPerUnit(reference, ellipsoid).cwiseInverse();
    return (units_per_metre.asDiagonal() * metric).colwise() + ToColumn(reference);
}

Vector3d IntersectPlane(const Vector3d& a, const Vector3d& b, const Vector3d& normal, double offset) {
    const double approach = std::abs(normal.dot(b - a));
    if (approach < std::numeric_limits<double>::epsilon()) return Vector3d::Constant(kNaN);
    return a + std::abs(normal.dot(a) + offset) / approach * (b - a);
}

DirectGeoreferenceData::DirectGeoreferenceData(AxisConvention convention) : _Convention(convention) {
    _Recompose();
}

void DirectGeoreferenceData::SetPlatformAttitude(const Attitude& attitude) {
    _Platform = Rotation(attitude);
    _Recompose();
}

void DirectGeoreferenceData::SetGimbalAttitude(const Attitude& attitude) {
    _Gimbal = Rotation(attitude);
    _Recompose();
}

Matrix3d DirectGeoreferenceData::GetConventionMatrix() const {
    return Eigen::Matrix<double, 3, 3, Eigen::RowMajor>(kAxes[static_cast<int>(_Convention)]);
}

Matrix3d DirectGeoreferenceData::GetComposed() const {
    const Matrix3d to_east_north_up{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    return to_east_north_up * _CameraToWorld;
}

Vector3d DirectGeoreferenceData::MatrixToEuler() const {
    using std::atan2;
    using std::hypot;
    const Matrix3d k = GetComposed();
    switch (_Convention) {
        case AxisConvention::UpLeftBack:
            return {atan2(k(0, 1), k(1, 1)), atan2(k(2, 0), k(2, 2)), atan2(-k(2, 1), hypot(k(0, 1), k(1, 1)))};
        case AxisConvention::DownRightBack:
            return {atan2(-k(0, 1), k(0, 0)), atan2(k(0, 2), hypot(k(1, 2), k(2, 2))), atan2(-k(1, 2), k(2, 2))};
        case AxisConvention::RightUpBack:
            return {atan2(k(1, 0), k(1, 1)), atan2(-k(0, 2), k(2, 2)), atan2(-k(1, 2), hypot(k(0, 2), k(2, 2)))};
        case AxisConvention::RightDownForward:
            break;
    }
    return Vector3d::Zero();
}

double DirectGeoreferenceData::TiltAngle() const {
    const Vector3d angles = MatrixToEuler();
    return std::acos(std::cos(angles[1]) * std::cos(angles[2]));
}

FrustumPoints DirectGeoreferenceData::Frustum(double frame_width, double frame_height) const {
    const double right = frame_width / 2;
    const double down = frame_height / 2;
    // Laid out one unit behind the gimbal's origin, then turned into the camera's axes.
    const FrustumPoints in_gimbal{
        {-1, -1, -1, -1, -1},
        {0, -right, right, right, -right},
        {0, down, down, -down, -down},
    };
    return GetConventionMatrix().transpose() * in_gimbal;
}

Points DirectGeoreferenceData::PixelsToRays(const Vector3d& centre, const Points& directions) const {
    return (_CameraToWorld * directions).colwise() + centre;
}

Points DirectGeoreferenceData::RaysToGround(const Points& directions, double height_above_ground) const {
    Points rays = PixelsToRays(Vector3d::Zero(), directions);
    for (auto ray : rays.colwise()) ray *= ray.z() < 0 ? kNaN : height_above_ground / ray.z();
    return rays;
}

Points DirectGeoreferenceData::PixelToGeodetic(const GeoPosition& camera, const Points& directions,
                                               double reference_height) const {
    return MetricToGeodetic(camera, GetEllipsoid(), RaysToGround(directions, camera.altitude - reference_height));
}

Points DirectGeoreferenceData::GeodeticToPixel(const GeoPosition& camera, const Points& geodetic, double focal_length,
                                               double reference_height) const {
    const Points metric = GeodeticToMetric(camera, GetEllipsoid(), geodetic);
    return MetricToPixel(metric, focal_length, camera.altitude - reference_height);
}

Points DirectGeoreferenceData::MetricToPixel(const Points& metric, double focal_length,
                                             double height_above_ground) const {
    // A ground that is said to lie above the camera must not turn front and back round.
    Points image = _CameraToWorld.transpose() * _ClipToFront(metric, std::abs(height_above_ground));
    for (auto point : image.colwise()) point *= -focal_length / point.z();
    return image;
}

void DirectGeoreferenceData::_Recompose() {
    _CameraToWorld = _Platform * _Gimbal * GetConventionMatrix();
}

Points DirectGeoreferenceData::_ClipToFront(const Points& metric, double depth) const {
    // Each point slides along its line of sight to the depth of the ground, which leaves its image where it is.
    Points points = metric;
    for (auto point : points.colwise()) point *= depth / std::abs(point.z());

    // The normal has unit length, or the plane's distance would depend on the focal length.
    const Vector3d optical_axis = -Vector3d::UnitZ();
    const Vector3d normal = _CameraToWorld * optical_axis;
    const double offset = -depth / kNearPlaneDivisor;
    const auto side = [&](const Vector3d& point) { return normal.dot(point) + offset; };
    const double visible_side = side(RaysToGround(optical_axis, depth));

    Points kept(3, 2 * points.cols());
    Eigen::Index count = 0;
    for (Eigen::Index i = 0; i < points.cols(); ++i) {
        if (side(points.col(i)) * visible_side > 0) kept.col(count++) = points.col(i);
        if (i + 1 < points.cols() && side(points.col(i)) * side(points.col(i + 1)) < 0) {
            kept.col(count++) = IntersectPlane(points.col(i), points.col(i + 1), normal, offset);
        }
    }
    return kept.leftCols(count);
}

}  // namespace ZEL::Spatial

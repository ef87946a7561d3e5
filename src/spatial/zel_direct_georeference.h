/// Between the ground and the image plane of an airborne camera.
///
/// Nothing here reports an error: where there is no answer, such as for a ray that never meets the ground, the result
/// is not finite.
#pragma once

#include <Eigen/Core>

#include "spatial/zel_pose.h"

namespace ZEL::Spatial {

/// One point in each column. Geodetic points are latitude, longitude (degrees) and altitude; metric ones are metres
/// north, east and down from a reference position.
using Points = Eigen::Matrix3Xd;

/// The principal point, then the frame's bottom-left, bottom-right, top-right and top-left corner, in homogeneous
/// image-plane coordinates.
using FrustumPoints = Eigen::Matrix<double, 3, 5>;

struct Ellipsoid {
    double semi_major_axis;
    double inverse_flattening;  ///< 0 for a sphere.

    /// -1 for a flattening that no ellipsoid has.
    double Eccentricity() const;
};

constexpr Ellipsoid kWgs84{6378137.0, 298.257223563};

/// Where the camera's x, y and z axes point while the gimbal is at rest.
enum class AxisConvention { RightDownForward = 0, UpLeftBack = 1, DownRightBack = 2, RightUpBack = 3 };

/// How many metres north, east and down one unit of latitude, longitude and altitude is.
Eigen::Vector3d MetresPerUnit(const GeoPosition& at, const Ellipsoid& ellipsoid);

/// These two treat the earth as flat around `reference`.
Points GeodeticToMetric(const GeoPosition& reference, const Ellipsoid& ellipsoid, const Points& geodetic);
Points MetricToGeodetic(const GeoPosition& reference, const Ellipsoid& ellipsoid, const Points& metric);

/// Where the segment from `a` to `b` crosses the plane of all points p with normal . p + offset = 0.
Eigen::Vector3d IntersectPlane(const Eigen::Vector3d& a, const Eigen::Vector3d& b, const Eigen::Vector3d& normal,
                               double offset);

/// The chain of rotations from the camera through gimbal and airframe to the world.
class DirectGeoreferenceData {
public:
    explicit DirectGeoreferenceData(AxisConvention convention);

    void SetPlatformAttitude(const Attitude& attitude);
    void SetGimbalAttitude(const Attitude& attitude);

    /// From the camera's axes: to the gimbal's forward, right and down; to north, east and down; to east, north and up.
    Eigen::Matrix3d GetConventionMatrix() const;
    Eigen::Matrix3d GetCameraToWorld() const { return _CameraToWorld; }
    Eigen::Matrix3d GetComposed() const;
    static Ellipsoid GetEllipsoid() { return kWgs84; }

    /// The camera's turn about the vertical, then its two leans away from it [rad]; zeros for `RightDownForward`.
    Eigen::Vector3d MatrixToEuler() const;
    /// The angle between the optical axis and straight down [rad].
    double TiltAngle() const;
    FrustumPoints Frustum(double frame_width, double frame_height) const;

    /// The metric points that directions in the camera's frame lead to from `centre`.
    Points PixelsToRays(const Eigen::Vector3d& centre, const Points& directions) const;
    /// Where such directions meet the ground, in metres from the camera.
    Points RaysToGround(const Points& directions, double height_above_ground) const;
    /// The same on the globe, with the ground at the level of `reference_height`.
    Points PixelToGeodetic(const GeoPosition& camera, const Points& directions, double reference_height) const;

    /// Projects a polyline onto the image plane. What lies behind the camera is cut off, so the result may have fewer
    /// points, more, or none.
    Points GeodeticToPixel(const GeoPosition& camera, const Points& geodetic, double focal_length,
                           double reference_height) const;
    /// The same for a polyline in metres from the camera.
    Points MetricToPixel(const Points& metric, double focal_length, double height_above_ground) const;

private:
    void _Recompose();
    Points _ClipToFront(const Points& metric, double depth) const;

    AxisConvention _Convention;
    Eigen::Matrix3d _Platform = Eigen::Matrix3d::Identity();
    Eigen::Matrix3d _Gimbal = Eigen::Matrix3d::Identity();
    Eigen::Matrix3d _CameraToWorld;  ///< To north, east, down.
};

}  // namespace ZEL::Spatial

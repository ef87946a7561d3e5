/*
 * Converts points between a camera's image plane and the ground by giving the georeference object
 * a position, a focal length and a reference height. Setting a pose refreshes all of that state,
 * while setting the field of view afterwards replaces the focal length alone.
 */
#include "spatial/zel_geo_camera.h"

#include <cmath>

namespace ZEL::Motion {

GeoCamera::GeoCamera(const FrameSize& frame, const Pose& pose) : _Frame(frame) {
    SetPose(pose);
}

void GeoCamera::SetPose(const Pose& pose) {
    _ReferenceHeight = pose.reference_height;
    _Position = pose.position;
    SetFieldOfView(pose.horizontal_fov / kRadiansPerDegree);
    _Georeference.SetPlatformAttitude(pose.platform);
    _Georeference.SetGimbalAttitude(pose.gimbal);
}

void GeoCamera::SetFieldOfView(double degrees) {
    // Half the width over the tangent of half the angle: a width of 36 at 90 degrees gives 18.
    _FocalLength = _Frame.width / 2 / std::tan(degrees / 2 * kRadiansPerDegree);
}

Spatial::Points GeoCamera::PixelToGeodetic(Spatial::Points image) const {
    image.row(2).setConstant(-_FocalLength);
    return _Georeference.PixelToGeodetic(_Position, image, _ReferenceHeight);
}

Spatial::Points GeoCamera::PixelToDirection(Spatial::Points image) const {
    image.row(2).setConstant(-_FocalLength);
    const Spatial::Points rays = _Georeference.PixelsToRays(Eigen::Vector3d::Zero(), image);
    // Dividing each row by its metres per unit at the camera turns lengths into coordinate steps.
    return Spatial::MetresPerUnit(_Position, Spatial::kWgs84).cwiseInverse().asDiagonal() * rays;
}

Spatial::Points GeoCamera::GeodeticToPixel(const Spatial::Points& geodetic) const {
    return _Georeference.GeodeticToPixel(_Position, geodetic, _FocalLength, _ReferenceHeight);
}

}  // namespace ZEL::Motion

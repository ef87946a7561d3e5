#include "spatial/zel_geo_camera.h"

#include <cmath>

namespace ZEL::Motion {

GeoCamera::GeoCamera(const FrameSize& frame, const Pose& pose)
    : _Frame(frame),
      _FocalLength(frame.width / 2 / std::tan(pose.horizontal_fov / 2)),
      _ReferenceHeight(pose.reference_height),
      _Position(pose.position) {
    _Georeference.SetPlatformAttitude(pose.platform);
    _Georeference.SetGimbalAttitude(pose.gimbal);
}

Spatial::Points GeoCamera::PixelToGeodetic(Spatial::Points image) const {
    image.row(2).setConstant(-_FocalLength);
    return _Georeference.PixelToGeodetic(_Position, image, _ReferenceHeight);
}

Spatial::Points GeoCamera::GeodeticToPixel(const Spatial::Points& geodetic) const {
    return _Georeference.GeodeticToPixel(_Position, geodetic, _FocalLength, _ReferenceHeight);
}

}  // namespace ZEL::Motion

#pragma once

#include "spatial/zel_direct_georeference.h"

namespace ZEL::Motion {

/// The size of the camera's sensor, in any unit.
struct FrameSize {
    double width = 0;
    double height = 0;
};

/// The aircraft's video camera at one picture. An empty frame or field of view gives results that are not finite.
class GeoCamera {
public:
    GeoCamera(const FrameSize& frame, const Pose& pose);

    void SetPose(const Pose& pose);
    /// The horizontal one, in degrees.
    void SetFieldOfView(double degrees);

    const GeoPosition& GetPosition() const { return _Position; }
    double GetReferenceHeight() const { return _ReferenceHeight; }
    double TiltAngle() const { return _Georeference.TiltAngle(); }
    Spatial::FrustumPoints Frustum() const { return _Georeference.Frustum(_Frame.width, _Frame.height); }

    /// The ground positions seen at points of the image plane, whose third row is ignored.
    Spatial::Points PixelToGeodetic(Spatial::Points image) const;
    /// The directions in which they are seen, as steps in latitude, longitude and altitude.
    Spatial::Points PixelToDirection(Spatial::Points image) const;
    /// The part of a polyline that lies before the camera, on the image plane.
    Spatial::Points GeodeticToPixel(const Spatial::Points& geodetic) const;

private:
    FrameSize _Frame;
    double _FocalLength = 0;  ///< In the frame's unit.
    double _ReferenceHeight = 0;
    GeoPosition _Position;
    Spatial::DirectGeoreferenceData _Georeference{Spatial::AxisConvention::UpLeftBack};
};

}  // namespace ZEL::Motion

#pragma once

#include <numbers>

namespace ZEL {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

struct GeoPosition {
    double latitude = 0;   ///< [degrees]
    double longitude = 0;  ///< [degrees]
    double altitude = 0;   ///< [m]
};

/// Turns about the z, the y and the x axis, in this order [rad].
struct Attitude {
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
};

/// Where the camera is and where it looks, at one picture.
struct Pose {
    Attitude platform;  ///< The airframe, relative to north, east and down.
    GeoPosition position;
    Attitude gimbal;              ///< Relative to the airframe.
    double horizontal_fov = 0;    ///< [rad]
    double reference_height = 0;  ///< The altitude of the ground [m].
};

}  // namespace ZEL

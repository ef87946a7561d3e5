/// The records' values in the units that the display shows.
#pragma once

#include <cstdint>

#include <zel/metadata.h>

namespace ZEL::OSD {

/// Not 180 / pi: every angle on the display uses this rounded factor.
constexpr float kDegreesPerRadian = 57.3F;

/// An angle sent in 1e-4 rad.
constexpr float Degrees(int raw) {
    return raw / 10000.0F * kDegreesPerRadian;
}

/// An angle sent in 0.01 rad.
constexpr float CoarseDegrees(int raw) {
    return raw / 100.0F * kDegreesPerRadian;
}

/// Counted on to 360 degrees in place of below 0.
constexpr float Bearing(float degrees) {
    return degrees < 0 ? degrees + 360 : degrees;
}

/// A speed sent in 0.1 m/s; 0 for one that no aircraft reaches.
constexpr float Speed(uint16_t raw) {
    return raw > 30000 ? 0 : raw / 10.0F;
}

/// The direction of travel over the ground, as a bearing.
float Course(const FramePosRecord& pos);

/// The TV camera's magnification; 0 while it reports no field of view.
float Zoom(const FramePosRecord& pos);

/// The horizontal distance to the observed target, in metres.
int GroundRange(const FramePosRecord& pos);

struct LocalTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

/// A date that is not in the calendar, as before the first satellite fix, stays as it was sent.
LocalTime ToLocalTime(const FramePosRecord& pos);

}  // namespace ZEL::OSD

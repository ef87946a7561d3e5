/*
 * Turns raw record fields into the course, zoom, distance and local time that the display shows.
 * Each function works from one record alone and keeps no state, so the order of calls does not
 * matter.
 */
#include "osd/zel_osd_readings.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ZEL::OSD {
namespace {

constexpr uint32_t kCameraThatSendsZoom = 103;
constexpr double kHalfWidestFieldOfView = 0.5282884662867778;  // rad

}  // namespace

float Course(const FramePosRecord& pos) {
    return Bearing(std::atan2(pos.velocity_east / 100.0F, pos.velocity_north / 100.0F) * kDegreesPerRadian);
}

float Zoom(const FramePosRecord& pos) {
    if (pos.camera_model == kCameraThatSendsZoom) return pos.tv_zoom / 100.0F;
    if (pos.horizontal_fov == 0) return 0;
    // Magnification is the ratio of the half-angle tangents, with the field of view sent in 1e-4
    // rad. A raw 10566 is about the widest field and gives 1; narrower fields give more.
    return static_cast<float>(std::tan(kHalfWidestFieldOfView) / std::tan(pos.horizontal_fov * 1e-4 / 2));
}

int GroundRange(const FramePosRecord& pos) {
    const int64_t slant = pos.slant_range;
    const int64_t height = pos.altitude_msl - pos.target_height;
    // Slant 500 and height 300 give 400. A height above the slant range would make the root's
    // argument negative, so it counts as 0. The squares need 64 bits once a value passes 46340.
    return static_cast<int>(std::sqrt(std::max<int64_t>(slant * slant - height * height, 0)));
}

LocalTime ToLocalTime(const FramePosRecord& pos) {
    using namespace std::chrono;
    const hours since_midnight(pos.utc_hour + pos.utc_offset_hours);
    // Rounds down, not towards zero: hour 2 at offset -5 is -3, which gives a carry of -1 day and
    // hour 21.
    const days carry = floor<days>(since_midnight);
    year_month_day date{year(2000 + pos.utc_year), month(pos.utc_month), day(pos.utc_day)};
    if (date.ok()) date = sys_days(date) + carry;
    return {.year = static_cast<int>(date.year()),
            .month = static_cast<int>(static_cast<unsigned>(date.month())),
            .day = static_cast<int>(static_cast<unsigned>(date.day())),
            .hour = static_cast<int>((since_midnight - carry).count()),
            .minute = pos.utc_minute,
            .second = pos.utc_second};
}

}  // namespace ZEL::OSD

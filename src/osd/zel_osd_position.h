/// Positions in the operator's coordinate system, and their texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "osd/zel_osd_frame.h"

namespace ZEL::OSD {

/// A WGS-84 position as the records carry it.
struct RawPosition {
    int32_t latitude;   ///< [1e-7 degree]
    int32_t longitude;  ///< [1e-7 degree]
    int32_t height;     ///< Above mean sea level [m].
};

inline RawPosition AircraftPosition(const FramePosRecord& pos) {
    return {pos.latitude, pos.longitude, pos.altitude_msl};
}

inline RawPosition TargetPosition(const FramePosRecord& pos) {
    return {pos.target_latitude, pos.target_longitude, pos.target_height};
}

struct ShownPosition {
    double x = 0;       ///< Longitude or easting.
    double y = 0;       ///< Latitude or northing.
    int height = 0;     ///< Above mean sea level in WGS-84, else above the ellipsoid.
    int zone = 0;       ///< Gauss-Krueger only.
    std::wstring grid;  ///< All that there is of a UTM or MGRS position.
};

/// A failure is logged, and leaves the values as they then stand.
ShownPosition ConvertPosition(const RawPosition& position, OSDCoordinateSystem system);

constexpr bool IsGrid(OSDCoordinateSystem system) {
    return system == OSDCoordinateSystem::UTM || system == OSDCoordinateSystem::MGRS;
}

enum class Axis { Longitude, Latitude };

/// Such as 39°54′31.555″N, with `precision` decimals; "NaN" for what is no angle.
std::wstring FormatDms(double degrees, Axis axis, int precision, bool whole_seconds);

/// Fills in a label that takes a hemisphere's letter and the degrees without their sign.
std::wstring FormatDecimal(const Speaker& say, const Label& label, double degrees, Axis axis);

/// X, Y and H.
std::array<std::wstring, 3> FormatGaussKrueger(const Speaker& say, const ShownPosition& position);

/// The names of the two grids, the same in every panel.
constexpr Label kUtmHeading{L"通用横墨卡托格网系统", L"UTM", L"UTM", L"UTM"};
constexpr Label kMgrsHeading{L"军用格网参考系", L"MGRS", L"MGRS", L"MGRS"};

}  // namespace ZEL::OSD

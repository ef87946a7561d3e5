/*
 * Converts the records' integer positions to the operator's coordinate system and words the
 * results. `ConvertPosition` yields numbers for the geodetic and Gauss-Krueger systems, which the
 * formatting functions turn into text, but a finished string for UTM and MGRS. Longitude or
 * easting travels in x, latitude or northing in y.
 */
#include "osd/zel_osd_position.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system/unicode.h"
#include "spatial/zel_coordinate_services.h"
#include "spatial/zel_grid_references.h"
#include "zelcommon/zel_log.h"

namespace ZEL::OSD {
namespace {

constexpr int kMgrsMetreDigits = 5;

constexpr Label kNorthing{L"X: %.3lf米", L"X：%.3lfm"};
constexpr Label kEasting{L"Y: %d %.3lf米", L"Y：%d %.3lfm"};
constexpr Label kGridHeight{L"H: %d米", L"H：%dm"};

const wchar_t* Hemisphere(double degrees, Axis axis) {
    if (axis == Axis::Longitude) return degrees >= 0 ? L"E" : L"W";
    return degrees >= 0 ? L"N" : L"S";
}

// Zones are 6 degrees wide and numbered eastwards from Greenwich: 116.4 gives 19 + 1 = 20, and -75
// gives 60 - 12 = 48.
int GaussKruegerZone(double longitude) {
    const int from_greenwich = static_cast<int>(std::abs(longitude) / 6);
    return longitude >= 0 ? from_greenwich + 1 : 60 - from_greenwich;
}

/// A failed transformation leaves the height infinite; that shows as 0.
int WholeMetres(double height) {
    // NaN fails the comparison too and becomes 0. The test must precede the cast, which is
    // undefined for values that an int cannot hold. Fractions are cut off, not rounded.
    return std::abs(height) <= std::numeric_limits<int>::max() ? static_cast<int>(height) : 0;
}

ShownPosition ToCgcs2000(Coordinate point, bool projected) {
    // Turns the height above mean sea level into one above the ellipsoid. This and the zone need x
    // and y in degrees, so both come before the projection replaces them with metres.
    point.z += GeoidUndulation(point.x, point.y);
    const int zone = projected ? GaussKruegerZone(point.x) : 0;
    // A record can hold such a latitude: 1000000000 stands for 100 degrees. It is logged and not
    // passed to a transformation.
    if (std::abs(point.y) > 90) {
        LogError("WGS84 Geodetic not transforms to CGCS2000 Geodetic!");
    } else if (projected && !TransformWgs84ToGaussKruger(zone, point)) {
        LogError("WGS84 Geodetic transforms to CGCS2000 Gauss unsuccessfully!");
    } else if (!projected && !TransformWgs84ToCgcs2000(point)) {
        LogError("WGS84 Geodetic transforms to CGCS2000 Geodetic unsuccessfully!");
    }
    return {point.x, point.y, WholeMetres(point.z), zone};
}

}  // namespace

ShownPosition ConvertPosition(const RawPosition& position, OSDCoordinateSystem system) {
    const Coordinate point{position.longitude / 1e7, position.latitude / 1e7, static_cast<double>(position.height)};
    switch (system) {
        case OSDCoordinateSystem::WGS84:
            return {point.x, point.y, position.height};
        case OSDCoordinateSystem::CGCS2000:
        case OSDCoordinateSystem::GaussKrueger:
            return ToCgcs2000(point, system == OSDCoordinateSystem::GaussKrueger);
        case OSDCoordinateSystem::UTM:
            return {.grid = ToWide(FormatUtm(point.y, point.x))};
        case OSDCoordinateSystem::MGRS:
            return {.grid = ToWide(FormatMgrs(point.y, point.x, kMgrsMetreDigits))};
    }
    return {};
}

std::wstring FormatDms(double degrees, Axis axis, int precision, bool whole_seconds) {
    // With half a unit of the last digit added, seconds that would print as 60 carry into the minutes.
    const double half_unit = std::pow(0.1, precision) / 2;
    // With one decimal, half a unit is 0.05″: 10°59′59.97″ becomes 11°0′0.02″, and taking the half
    // unit off again below leaves 0.0 seconds.
    const double angle = std::abs(degrees) + half_unit / 3600;
    // Infinity is caught by the upper bound, before the casts to int.
    if (std::isnan(angle) || angle > 361) return L"NaN";

    const int whole = static_cast<int>(angle);
    const int minutes = static_cast<int>((angle - whole) * 60);
    // `max` keeps the subtraction from going below zero, which could print as -0.0.
    const double seconds = whole_seconds ? 0 : std::max(angle * 3600 - whole * 3600 - minutes * 60 - half_unit, 0.0);
    // Each `*` takes an int from the arguments: first the width of the degrees, 3 for longitudes
    // and 2 for latitudes, later the number of decimals.
    return FormatWide(L"%*d°%2d′%2.*f″%ls", axis == Axis::Longitude ? 3 : 2, whole, minutes, precision, seconds,
                      Hemisphere(degrees, axis));
}

std::wstring FormatDecimal(const Speaker& say, const Label& label, double degrees, Axis axis) {
    return say(label, Hemisphere(degrees, axis), std::abs(degrees));
}

std::array<std::wstring, 3> FormatGaussKrueger(const Speaker& say, const ShownPosition& position) {
    // X is the northing here and Y the easting, so y is passed first; the zone number precedes the
    // easting.
    return {say(kNorthing, position.y), say(kEasting, position.zone, position.x), say(kGridHeight, position.height)};
}

}  // namespace ZEL::OSD

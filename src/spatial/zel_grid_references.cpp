/*
 * Turns a latitude and longitude into UTM or MGRS text in two steps: GeographicLib projects the
 * position onto a zone's grid, then the numbers are put together with their zone and band. Both
 * formatters catch GeographicLib's exception, so a position it rejects ends as a log line and an
 * empty string.
 */
#include "spatial/zel_grid_references.h"

#include <cmath>
#include <string_view>

#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {
namespace {

using GeographicLib::GeographicErr;
using GeographicLib::UTMUPS;

struct GridPosition {
    /// Throws `GeographicErr` for a position that is not on the earth.
    GridPosition(double latitude, double longitude) {
        // GeographicLib answers NaN with an invalid zone instead of an exception, so this check
        // makes it fail like other bad positions.
        if (!std::isfinite(latitude) || !std::isfinite(longitude)) throw GeographicErr("Position is not finite");
        UTMUPS::Forward(latitude, longitude, zone, northern, easting, northing);
    }

    int zone = 0;
    bool northern = false;
    double easting = 0;
    double northing = 0;
};

std::string UtmZoneDesignator(int zone, double latitude) {
    // Zones 1 to 30 lie west of Greenwich, which is all the polar letters need to know.
    const bool western = zone < 31;
    if (latitude < -80) return western ? "A" : "B";
    if (latitude >= 84) return western ? "Y" : "Z";
    // Bands are 8 degrees high from 80 south; the last one is 12.
    constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWXX";
    // Latitude 39.9 gives floor(4.99) + 10 = 14, the letter S; -80 gives 0, the letter C. From 80
    // up to 84 the index is 20, which the doubled X covers.
    return std::to_string(zone) + kBands[static_cast<int>(std::floor(latitude / 8)) + 10];
}

/// Puts blanks between zone, square, easting and northing.
std::string SplitMgrs(const std::string& text) {
    // In "50SMK4796617808" the last letter is at 4, so the digits start at 5, the square at 3, and
    // each half has 5 digits.
    const size_t digits = text.find_last_not_of("0123456789") + 1;
    const size_t square = digits - 2;
    const size_t half = (text.size() - digits) / 2;
    return text.substr(0, square) + ' ' + text.substr(square, 2) + ' ' + text.substr(digits, half) + ' ' +
           text.substr(digits + half);
}

}  // namespace

std::string FormatUtm(double latitude, double longitude) {
    try {
        const GridPosition grid(latitude, longitude);
        // The polar grid has no zone of its own, so one is derived from the longitude to tell west
        // from east: -10 gives 29, 10 gives 32.
        const int zone = grid.zone != UTMUPS::UPS ? grid.zone : static_cast<int>((longitude + 180) / 6) + 1;
        return Format("%s %ld %ld", UtmZoneDesignator(zone, latitude).c_str(), std::lround(grid.easting),
                      std::lround(grid.northing));
    } catch (const GeographicErr& error) {
        LogError("WGS84 Geodetic not transforms to UTM: %s", error.what());
        return {};
    }
}

std::string FormatMgrs(double latitude, double longitude, int precision) {
    try {
        const GridPosition grid(latitude, longitude);
        std::string text;
        GeographicLib::MGRS::Forward(grid.zone, grid.northern, grid.easting, grid.northing, latitude, precision, text);
        return SplitMgrs(text);
    } catch (const GeographicErr& error) {
        LogError("WGS84 Geodetic not transforms to MGRS: %s", error.what());
        return {};
    }
}

}  // namespace ZEL

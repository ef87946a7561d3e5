/*
 * Checks how a position is converted to the operator's coordinate system and written out.
 * FormatDms and ConvertPosition are first called directly, for rounding, padding and zone limits.
 * Whole rows of the display are then compared as one string that RowAt builds, which also catches
 * a text that is missing, added or shifted sideways. Integer positions count ten-millionths of a
 * degree, and the digit separators stand where the decimal point would be.
 */
#include <cmath>

#include "osd/display.h"
#include "osd/zel_osd_position.h"
#include "support/recorded.h"

namespace ZEL::OSD {
namespace {

using enum OSDCoordinateSystem;

// The sign becomes the hemisphere letter, so -0.5 reads 0°30′ W. Rounding must carry: 59.99999 is
// 59°59′59.964″, which at one decimal becomes 60° 0′0.0″ and not 60 seconds. Degrees are padded
// with spaces to three places for a longitude and two for a latitude. 360.96 is still written,
// while 361, infinity and not-a-number give NaN.
TEST(Position, IsWrittenInDegreesMinutesAndSeconds) {
    using enum Axis;
    const struct {
        double degrees;
        Axis axis;
        int precision;
        const char* text;
    } cases[] = {
        {116.391234, Longitude, 1, "116°23′28.4″E"}, {39.9087654, Latitude, 3, "39°54′31.555″N"},
        {-33.8568, Latitude, 1, "33°51′24.5″S"},     {-0.5, Longitude, 1, "  0°30′0.0″W"},
        {59.99999, Latitude, 1, "60° 0′0.0″N"},      {0, Latitude, 1, " 0° 0′0.0″N"},
        {360.96, Longitude, 1, "360°57′36.0″E"},     {361, Longitude, 1, "NaN"},
        {std::nan(""), Latitude, 1, "NaN"},          {-HUGE_VAL, Latitude, 3, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(WideToNarrow(FormatDms(c.degrees, c.axis, c.precision, false)), c.text);
    EXPECT_EQ(FormatDms(39.9087654, Latitude, 3, true), L"39°54′0.000″N");
}

// Zones are 6° wide: 119.9999999° is in zone 20, and exactly 120° opens zone 21. The smallest step
// west of Greenwich is already in zone 60.
TEST(Position, ZonesAreCountedEastwardsFromGreenwich) {
    for (const auto& [longitude, zone] :
         {std::pair{0, 1}, {119'9999999, 20}, {120'0000000, 21}, {-1, 60}, {-6'0000000, 59}}) {
        EXPECT_EQ(ConvertPosition({30'0000000, longitude, 0}, GaussKrueger).zone, zone);
    }
}

/// The texts of one row, each after its x.
std::string RowAt(const DisplayList& list, int y) {
    // Joins the texts in list order, so the order of drawing counts as well. A row without texts
    // gives an empty string.
    std::string row;
    for (const Text& text : All<Text>(list)) {
        if (text.box.y == y) row += '|' + std::to_string(text.box.x) + ' ' + WideToNarrow(text.text);
    }
    return row;
}

// Rows 54 and 205 belong to the full layout and row 125 to the compact one, so the operator
// changes before the last check. A system without a name, 5, leaves both full rows empty and the
// compact row with its label alone.
TEST(Position, EveryPanelShowsItInTheOperatorsSystem) {
    const struct {
        OSDCoordinateSystem system;
        const char* target;
        const char* aircraft;
        const char* compact;
    } cases[] = {
        {WGS84, "|100 WGS Geodetic|300 Lon: W 43.21050000°|510 Lat: S 22.95190000°|740 HMSL: 700m",
         "|100 WGS Geodetic|300 Lon: E 116.39123400°|510 Lat: N 39.90876540°|740 HMSL: 45(0)m|1050 RH: ",
         "|95 ACFT: |175 39°54′31.555″N|380 116°23′28.442″E|590 HMSL: 45m"},
        {CGCS2000, "|100 CGCS2000 Geodetic|300 Lon:  43°12′37.8″W|510 Lat: 22°57′6.8″S|740 Hgt: 694m",
         "|100 CGCS2000 Geodetic|300 Lon: 116°23′28.4″E|510 Lat: 39°54′31.6″N|740 Hgt: 34m",
         "|95 ACFT: |175 39°54′31.555″N|380 116°23′28.442″E|590 HMSL: 34m"},
        {GaussKrueger, "|100 CGCS2000 Gauss|300 X：-2540328.823m|510 Y：53 683549.929m|740 H：694m",
         "|100 CGCS2000 Gaus|300 X：4419576.331m|510 Y：20 447945.829m|740 H：34m",
         "|95 ACFT: |175 X：4419576.331m|405 Y：20 447945.829m|635 H：34m"},
        {UTM, "|100 UTM|300 23K 683477 7460687", "|100 UTM|300 50S 447967 4417809",
         "|95 ACFT: |175 50S 447967 4417809"},
        {MGRS, "|100 MGRS|300 23K PQ 83476 60687", "|100 MGRS|300 50S MK 47966 17808",
         "|95 ACFT: |175 50S MK 47966 17808"},
        {OSDCoordinateSystem{5}, "", "", "|95 ACFT: "},
    };
    for (const auto& c : cases) {
        Display d{.pos = {.latitude = 39'9087654,
                          .longitude = 116'3912340,
                          .altitude_msl = 45,
                          .target_latitude = -22'9519000,
                          .target_longitude = -43'2105000,
                          .target_height = 700}};
        d.options.coordinate_system = c.system;
        EXPECT_EQ(RowAt(d.Next(), 54), c.target);
        EXPECT_EQ(RowAt(d.Next(), 205), c.aircraft);
        d.options.osd_operator = ZELOSDOperator::Compact;
        EXPECT_EQ(RowAt(d.Next(), 125), c.compact);
    }
}

TEST(Position, BeyondThePoleIsLoggedAndLeftAsItIs) {
    for (const OSDCoordinateSystem system : {CGCS2000, GaussKrueger, UTM, MGRS}) {
        // A new capture for each system, made before the conversion, so that exactly one report is
        // expected each time. The 100 compared with it is the report's code, not the latitude.
        ZEL::Test::LogCapture log;
        const ShownPosition shown = ConvertPosition({100'0000000, 10'0000000, 5}, system);
        EXPECT_THAT(log.All(), testing::ElementsAre(testing::Field(&ZEL::Test::Report::code, 100)));
        // Geodetic output keeps the latitude of 100° unchanged, while a grid system has no
        // coordinate to give and leaves 0.
        EXPECT_EQ(shown.y, IsGrid(system) ? 0 : 100);
        EXPECT_EQ(shown.grid, L"");
    }
}

}  // namespace
}  // namespace ZEL::OSD

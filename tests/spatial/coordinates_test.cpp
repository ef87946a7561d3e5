/*
 * Compares coordinate conversions, grid references and geoid heights with what the PROJ and
 * GeographicLib command-line tools print for the same places. kPlaces supplies the places, and Ask
 * and GeoConvert run the tools through the shell; further tests cover edges, failures,
 * configuration and threads. A Coordinate holds longitude in x and latitude in y, while the
 * formatting functions take latitude first.
 */
#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include <cpl_conv.h>
#include <gmock/gmock.h>

#include "spatial/zel_coordinate_services.h"
#include "spatial/zel_grid_references.h"
#include "spatial/zel_known_cst.h"
#include "support/files.h"
#include "support/process.h"
#include "support/recorded.h"
#include "zelcommon/zel_utils.h"

namespace ZEL {
namespace {

using namespace Test;

constexpr struct Place {
    double latitude;
    double longitude;
    // Zones are 6 degrees wide and count eastward from Greenwich: 116.39 / 6 is 19.4, so zone 20,
    // and -74.04 is first taken as 285.96, which gives 48. A place on the border, 120, belongs to
    // the zone east of it, 21.
    int zone;  ///< Gauss-Krueger.
} kPlaces[] = {
    {39.9087654, 116.391234, 20}, {-33.8568, 151.2153, 26}, {40.6892, -74.0445, 48},
    {-22.9519, -43.2105, 53},     {30, 119.9999999, 20},    {30, 120, 21},
    {-0.0000001, -0.0001, 60},    {60.39, 5.32, 1},
};

std::istringstream Ask(const std::string& program, double first, double second) {
    // Seven decimals are needed: with fewer, 119.9999999 would be sent as 120 and fall into the
    // next zone.
    return std::istringstream(Shell(Format("echo %.7f %.7f 0 0 | %s", first, second, program.c_str())));
}

std::string GeoConvert(const char* options, const Place& place) {
    std::string text = Shell(Format("echo %.7f %.7f | GeoConvert %s", place.latitude, place.longitude, options));
    // Removes the newline at the end; the tool must have printed something, as pop_back needs a
    // non-empty string.
    text.pop_back();
    return text;
}

TEST(Coordinates, GaussKruegerAgreesWithCs2cs) {
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.longitude);
        Coordinate expected;
        // The doubled percent sign leaves Format as %.4f for cs2cs. The central meridian is the
        // middle of the zone: zone 20 gives 6 * 20 - 3 = 117.
        Ask(Format("cs2cs -f %%.4f +proj=longlat +ellps=GRS80 +to +proj=tmerc +ellps=GRS80 +x_0=500000 +lon_0=%d",
                   6 * place.zone - 3),
            place.longitude, place.latitude) >>
            expected.x >> expected.y;

        Coordinate point{place.longitude, place.latitude, 34.5};
        ASSERT_TRUE(TransformWgs84ToGaussKruger(place.zone, point));
        EXPECT_NEAR(point.x, expected.x, 0.001);
        EXPECT_NEAR(point.y, expected.y, 0.001);
        EXPECT_NEAR(point.z, 34.5, 0.001);
    }
    Coordinate point;
    EXPECT_FALSE(TransformWgs84ToGaussKruger(0, point));
    EXPECT_FALSE(TransformWgs84ToGaussKruger(61, point));
    EXPECT_FALSE(TransformWgs84ToUtm(61, false, point));
}

TEST(Coordinates, GridReferencesAgreeWithGeoConvert) {
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.longitude);
        const std::string mgrs = GeoConvert("-m", place);
        // The tool prints, say, 50SMK and ten digits without spaces; cut after 3, 5 and 10
        // characters it has the spacing of FormatMgrs.
        EXPECT_EQ(FormatMgrs(place.latitude, place.longitude, 5),
                  mgrs.substr(0, 3) + ' ' + mgrs.substr(3, 2) + ' ' + mgrs.substr(5, 5) + ' ' + mgrs.substr(10));
        // GeoConvert names the hemisphere where we name the band, as MGRS does.
        EXPECT_EQ(FormatUtm(place.latitude, place.longitude),
                  mgrs.substr(0, 3) + GeoConvert("-u -p 0", place).substr(3));

        Coordinate expected;
        std::istringstream(GeoConvert("-u -p 4", place).substr(3)) >> expected.x >> expected.y;
        Coordinate point{place.longitude, place.latitude};
        // The zone comes from the tool and not from the longitude, because UTM widens zone 32 over
        // Norway: 5.32 east at 60.39 north would otherwise be in 31.
        ASSERT_TRUE(TransformWgs84ToUtm(std::stoi(mgrs.substr(0, 2)), place.latitude >= 0, point));
        EXPECT_LT(std::hypot(point.x - expected.x, point.y - expected.y), 0.001);
    }
}

TEST(Coordinates, BandsIncludeTheirLowerEdgeAndThePolesHaveOneLetter) {
    const struct {
        double latitude;
        double longitude;
        const char* designator;
    } cases[] = {{0, 116, "50N "}, {-80, 116, "50C "}, {72, 116, "50X "}, {83.9, 116, "50X "},
                 {84, -1, "Y "},   {90, 0, "Z "},      {-80.1, -1, "A "}, {-90, 116, "B "}};
    for (const auto& c : cases) {
        EXPECT_THAT(FormatUtm(c.latitude, c.longitude), testing::StartsWith(c.designator));
        EXPECT_THAT(FormatMgrs(c.latitude, c.longitude, 5), testing::StartsWith(c.designator));
    }
    // At precision 0 the digits vanish but both separators stay, hence the two trailing spaces.
    EXPECT_EQ(FormatMgrs(39.9087654, 116.391234, 0), "50S MK  ");
}

TEST(Coordinates, APositionOffTheEarthIsLoggedAndHasNoGridReference) {
    LogCapture log;
    for (const double latitude : {90.1, -214.0, std::nan("")}) {
        EXPECT_EQ(FormatUtm(latitude, 10), "");
        EXPECT_EQ(FormatMgrs(latitude, 10, 5), "");
    }
    // Three latitudes with two calls each make six reports.
    EXPECT_EQ(log.CountIf([](const Report& line) { return line.code == 100; }), 6);
}

TEST(Geoid, GivesTheCellThatProjHasToTheSouthEast) {
    for (const Place& place : kPlaces) {
        Coordinate cell;
        // For longitude 116.391234 and latitude 39.9087654 this asks for 116.5 and 39.75, the next
        // quarter degrees east and south. A place exactly on the grid moves on too: 120 becomes
        // 120.25.
        Ask("cct +proj=vgridshift +grids=egm96_15.gtx +multiplier=1", std::floor(place.longitude * 4 + 1) / 4,
            std::ceil(place.latitude * 4 - 1) / 4) >>
            cell.x >> cell.y >> cell.z;
        EXPECT_NEAR(GeoidUndulation(place.longitude, place.latitude), cell.z, 0.001) << place.longitude;
    }
}

TEST(Geoid, IsZeroOutsideTheGridAndWithoutOne) {
    for (const double outside : {200.0, -200.0, 1e300, std::nan("")}) {
        EXPECT_EQ(GeoidUndulation(outside, 0), 0);
        EXPECT_EQ(GeoidUndulation(0, outside), 0);
    }
    WriteFile("broken.gtx", "no grid");
    const LogCapture log;
    EXPECT_EQ(GeoidGrid("broken.gtx").At(0, 0), 0);
    EXPECT_EQ(log.Count("geoid grid broken.gtx cannot be read"), 1u);
}

TEST(GdalEnvironment, NamesNoMissingFolderAndFindsTheGeoidAllTheSame) {
    CPLSetConfigOption("PROJ_LIB", ".");
    InitKnownCstEnvironment();
    EXPECT_STREQ(CPLGetConfigOption("PROJ_LIB", nullptr), ".");
    EXPECT_EQ(CPLGetConfigOption("GEOTIFF_CSV", nullptr), nullptr);
    // The geoid height is 0 without a grid, so a value below -9 shows that one was read.
    EXPECT_LT(GeoidUndulation(116.4, 39.9), -9);
    CPLSetConfigOption("PROJ_LIB", nullptr);
}

TEST(Coordinates, ManyThreadsGetWhatOneGets) {
    const auto convert = [](const Place& place) {
        Coordinate projected{place.longitude, place.latitude, GeoidUndulation(place.longitude, place.latitude)};
        Coordinate geodetic = projected;
        TransformWgs84ToGaussKruger(place.zone, projected);
        TransformWgs84ToCgcs2000(geodetic);
        return std::array{projected.x, projected.y, projected.z, geodetic.x, geodetic.y};
    };
    std::vector<std::array<double, 5>> expected;
    for (const Place& place : kPlaces) expected.push_back(convert(place));
    // Emptying the caches makes the threads build them afresh, at the same time.
    ReleaseCoordinateCaches();

    std::atomic<int> wrong = 0;
    std::vector<std::jthread> threads;
    for (size_t first = 0; first < 4; ++first) {
        threads.emplace_back([&, first] {
            for (size_t i = first; i < 2000; ++i) {
                const size_t place = i % std::size(kPlaces);
                // The comparison is exact: a conversion on any thread must give the same numbers,
                // not merely close ones.
                if (convert(kPlaces[place]) != expected[place]) ++wrong;
            }
        });
    }
    // Destroying the jthreads joins them, so the count is final when it is read.
    threads.clear();
    EXPECT_EQ(wrong, 0);
    // What the threads built outlives them.
    EXPECT_EQ(convert(kPlaces[0]), expected[0]);
    ReleaseCoordinateCaches();
}

}  // namespace
}  // namespace ZEL

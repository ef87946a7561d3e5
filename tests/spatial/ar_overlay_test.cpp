/*
 * Draws AR overlays from a map, a camera description and a style table onto an off-screen canvas,
 * then checks single pixels and pixel counts. The AR fixture writes a good map and camera and
 * removes the style table, so a test that wants other inputs changes the files before it loads an
 * overlay. Draw clears to white, renders and reads the pixels back, so other colours come from the
 * overlay. The pixel constants hold for the default pose of LookingDown.
 */
#include <filesystem>
#include <thread>

#include <gdal_priv.h>
#include <gdal_utils.h>

#include "platform/owned.h"
#include "spatial/poses.h"
#include "spatial/zel_ar_overlay.h"
#include "support/files.h"
#include "zelcommon/zel_utils.h"
#include "zelrenderer/fixture.h"

namespace ZEL::Motion {
namespace {

using namespace Render;

// The first frame is upright, 1000 by 3000; the second is 6400 by 3600, written with a decimal
// comma. The expected pixels fit the second, whose 16:9 shape is that of kWhole.
constexpr char kCamera[] = R"(<?xml version="1.0"?>
<Configuration si="1"><Options count="2"><!-- lenses -->
  <Option><frameSize Width="1000" Height="3000"/></Option>
  <Option><frameSize><Width>6400</Width><Height>3600,0</Height></frameSize></Option>
</Options></Configuration>)";

/// Two named points, a line south of them, and in the west a polygon with a hole and a line with a style of its own.
constexpr char kMap[] = R"json({"type": "FeatureCollection", "features": [
  {"type": "Feature", "properties": {"name": "塔楼"},
   "geometry": {"type": "MultiPoint", "coordinates": [[120, 30.001], [120.001, 30]]}},
  {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[119.999, 29.998], [120.001, 29.998]]}},
  {"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [
    [[119.995, 30], [119.998, 30], [119.998, 30.002], [119.995, 30]],
    [[119.997, 30.0005], [119.9975, 30.0005], [119.9975, 30.001], [119.997, 30.0005]]]}},
  {"type": "Feature", "properties": {"OGR_STYLE": "PEN(c:#00FFFF,w:6px)"},
   "geometry": {"type": "LineString", "coordinates": [[119.995, 29.998], [119.997, 29.998]]}},
  {"type": "Feature", "geometry": null}]})json";

constexpr VRect kWhole{0, 0, 1920, 1080};
constexpr VPoint kOnMarker{964, 356};
// From 1000 m with a 60 degree view there are 1.66 pixels to the metre. The line at 29.998 is 222
// m south of the centre, hence 369 pixels below 540, at 909.
constexpr VPoint kOnLine{960, 909};
// Starts 120 pixels left of and 76 above the marker's centre at 960, 356, where the name of that
// point is written.
constexpr VRect kAroundName{840, 280, 80, 60};
constexpr Rgb kMarkerGreen{0, 128, 0};

class AR : public OffScreen {
protected:
    AR() : OffScreen({kWhole.w, kWhole.h}) {
        WriteFile("map.geojson", kMap);
        WriteFile("camera.xml", kCamera);
        // Without this, a table left by an earlier test would be used in place of the defaults.
        std::filesystem::remove("styles.txt");
    }

    static AROverlay Load() { return {"map.geojson", "camera.xml", "styles.txt"}; }

    /// On white.
    Image Draw(AROverlay& overlay, const Pose& pose = LookingDown()) {
        renderer->SetDrawColor(255, 255, 255, 255);
        renderer->RenderClear();
        {
            const DrawScope scope(*renderer);
            overlay.Draw(renderer, kWhole, pose);
        }
        return Pixels(canvas);
    }
};

/// Adds a layer to a dataset, which it creates if need be. The words are those of ogr2ogr.
void Translate(const char* from, const char* to, std::vector<const char*> words) {
    // ogr2ogr needs -update to add a layer to an existing dataset; the first call for a path
    // creates it.
    if (std::filesystem::exists(to)) words.push_back("-update");
    words.push_back(nullptr);
    const Owned<GDALVectorTranslateOptions, GDALVectorTranslateOptionsFree> options(
        GDALVectorTranslateOptionsNew(const_cast<char**>(words.data()), nullptr));
    const GDALDatasetUniquePtr source(GDALDataset::Open(from, GDAL_OF_VECTOR));
    GDALDatasetH handle = source.get();
    // Closing the returned dataset writes it out, so that the next call and the overlay find the
    // layer on disk.
    GDALClose(GDALVectorTranslate(to, nullptr, 1, &handle, options.get(), nullptr));
}

Rgb At(const Image& image, VPoint point) {
    return image.At(point.x, point.y);
}

TEST_F(AR, DrawsEveryKindOfFeatureInTheDefaultStylesAndWritesThem) {
    AROverlay overlay = Load();
    const Image image = Draw(overlay);

    for (const VPoint centre : {VPoint{960, 356}, VPoint{1120, 540}}) {
        // The marker reaches from 6 pixels before its centre to 5 after it, 12 in all.
        for (const VPoint side : {VPoint{5, 0}, VPoint{-6, 0}, VPoint{0, 5}, VPoint{0, -6}}) {
            EXPECT_EQ(image.At(centre.x + side.x, centre.y + side.y), kMarkerGreen);
        }
        EXPECT_GT(image.Count({centre.x - 120, centre.y - 76, 80, 60}, kBlack), 300) << "its name";
    }
    // In a column one pixel wide, the number of coloured pixels is the line's thickness: 20 from
    // the default table here, and 6 below from the feature's own w:6px.
    EXPECT_EQ(image.Count({960, 880, 1, 60}, kRed), 20);
    EXPECT_EQ(image.Count({300, 880, 1, 60}, {0, 255, 255}), 6);
    const Rgb half_blue{128, 128, 255};
    EXPECT_EQ(image.Count({300, 530, 1, 20}, half_blue), 2) << "the outline";
    EXPECT_EQ(image.Count({520, 440, 1, 20}, half_blue), 2) << "the hole";
    EXPECT_EQ(image.At(600, 500), kWhite) << "polygons are not filled";

    EXPECT_THAT(ReadFile("styles.txt"), testing::HasSubstr("@lines_style:PEN(c:#FF0000,w:20.000000)\n"));
    AROverlay reloaded = Load();
    // The second overlay reads the table that the first one wrote; an identical picture shows that
    // the written text means the same as the built-in styles.
    EXPECT_TRUE(Draw(reloaded).bgra == image.bgra);
    EXPECT_TRUE(Draw(overlay, LookingDown(19, 100)).InkBounds(kWhite).Empty()) << "too near the horizon";
}

TEST_F(AR, DrawsShapefilesAndGeoPackagesLikeGeoJson) {
    AROverlay geojson = Load();
    const Image expected = Draw(geojson);
    const struct {
        const char* path;
        const char* format;
        const char* layer_option;
    } cases[] = {{"图层", "ESRI Shapefile", "ENCODING=CP936"}, {"map.gpkg", "GPKG", "SPATIAL_INDEX=YES"}};
    for (const auto& c : cases) {
        for (const char* type : {"MULTIPOINT", "LINESTRING", "POLYGON"}) {
            const std::string filter = Format("OGR_GEOMETRY='%s'", type);
            // XYZM adds a height and a measure to each vertex, and CP936 stores the shapefile's
            // Chinese name in another encoding; neither may change the picture.
            Translate("map.geojson", c.path,
                      {"-f", c.format, "-lco", c.layer_option, "-nln", type, "-nlt", type, "-dim", "XYZM", "-where",
                       filter.c_str()});
        }
        AROverlay overlay(c.path, "camera.xml", "styles.txt");
        EXPECT_TRUE(Draw(overlay).bgra == expected.bgra) << c.format;
    }
}

TEST_F(AR, OfTooManyNamesTheLowestAreDrawn) {
    std::string points = "[120, 30.001]";
    // Together with the first point these make 301. They climb from 29.998 by 0.000002 degrees
    // each, about a third of a pixel, and end near 29.9986, so the first point at 30.001 stands
    // highest in the picture and loses its name.
    for (int i = 0; i < 300; ++i) points += Format(", [120, %.6f]", 29.998 + i * 2e-6);
    WriteFile("map.geojson", R"({"type": "Feature", "properties": {"name": "Water tower"},
        "geometry": {"type": "MultiPoint", "coordinates": [)" +
                                 points + "]}}");
    AROverlay overlay = Load();
    const Image image = Draw(overlay);
    EXPECT_GT(image.Count({840, 840, 80, 30}, kBlack), 300);
    EXPECT_EQ(image.Count(kAroundName, kBlack), 0);
    EXPECT_EQ(At(image, kOnMarker), kMarkerGreen) << "its point stays";
}

TEST_F(AR, UsesAnExistingStyleTableAsItIs) {
    // The table holds no label, no point symbol and no pen colour or width: names and points are
    // left out, and lines come out red and 2 pixels thick.
    const std::string styles = "@point_style:BRUSH(fc:#0000FF)\n@lines_style: PEN(p:\"4px 5px\")\n";
    WriteFile("styles.txt", styles);
    AROverlay overlay = Load();
    const Image image = Draw(overlay);
    EXPECT_EQ(At(image, kOnMarker), kWhite);
    EXPECT_EQ(image.Count(kAroundName, kBlack), 0);
    EXPECT_EQ(image.Count({960, 880, 1, 60}, kRed), 2);
    EXPECT_EQ(image.Count({300, 530, 1, 20}, kRed), 2) << "polygons fall back on the lines' style";
    EXPECT_EQ(ReadFile("styles.txt"), styles);
}

TEST_F(AR, EachSwitchHidesItsOwnKind) {
    AROverlay overlay = Load();
    for (int hidden = 0; hidden < 3; ++hidden) {
        overlay.SetShowName(hidden != 0);
        overlay.SetShowPoint(hidden != 1);
        overlay.SetShowLine(hidden != 2);
        const Image image = Draw(overlay);
        const std::array expected{hidden != 0, hidden != 1, hidden != 2};
        EXPECT_EQ((std::array{overlay.GetShowName(), overlay.GetShowPoint(), overlay.GetShowLine()}), expected);
        EXPECT_EQ((std::array{image.Count(kAroundName, kBlack) > 0, At(image, kOnMarker) == kMarkerGreen,
                              At(image, kOnLine) == kRed}),
                  expected);
    }
}

TEST_F(AR, ColoursCanBeReplaced) {
    // Digits are read as red, green, blue and an optional alpha, so #00000000 is transparent and
    // leaves the white ground. An unreadable text such as #1020 gives fixed colours, where the
    // point is kGreen and not the table's kMarkerGreen. With replacement off, or a null text, the
    // styles' own colours return.
    const struct {
        bool replace;
        const char* text;
        Rgb name, point, line;
    } cases[] = {
        {true, "#1020f0", {16, 32, 240}, {16, 32, 240}, {16, 32, 240}},
        {true, "#00000000", kWhite, kWhite, kWhite},
        {true, "#1020", kBlack, kGreen, kRed},
        {false, "#1020f0", kBlack, kMarkerGreen, kRed},
        {true, nullptr, kBlack, kMarkerGreen, kRed},
    };
    AROverlay overlay = Load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        overlay.SetNameColor(c.replace, c.text);
        overlay.SetPointColor(c.replace, c.text);
        overlay.SetLineColor(c.replace, c.text);
        const Image image = Draw(overlay);
        EXPECT_GT(image.Count(kAroundName, c.name), 300);
        EXPECT_EQ(At(image, kOnMarker), c.point);
        EXPECT_EQ(At(image, kOnLine), c.line);
    }
}

TEST_F(AR, AnotherThreadMayChangeItWhileItDraws) {
    AROverlay overlay = Load();
    // Declared after the overlay, so it is destroyed first: jthread requests a stop and joins
    // while the overlay still exists.
    const std::jthread host([&](const std::stop_token& stop) {
        for (int i = 0; !stop.stop_requested(); ++i) {
            // The trailing spaces vary the length from 9 to 108 characters, and the colour must be
            // read the same with them.
            const std::string colour = (i % 2 ? "#0000FFFF" : "#00FF00FF") + std::string(i % 100, ' ');
            overlay.SetLineColor(true, colour.c_str());
            overlay.SetShowName(i % 3 == 0);
            std::this_thread::yield();
        }
    });
    // Red is possible until the other thread has set its first colour; a mixture of colours is not
    // allowed.
    for (int i = 0; i < 30; ++i) EXPECT_THAT(At(Draw(overlay), kOnLine), testing::AnyOf(kRed, kGreen, kBlue));
}

TEST_F(AR, DrawsNothingWithoutAUsableMapOrCamera) {
    // The length is given because the text holds a null byte, which would otherwise end it.
    const std::string noise("\x89\x00\xff<a><{\"\n@:", 11);
    const std::pair<const char*, std::string> files[] = {
        {"map.geojson", ""},
        {"map.geojson", noise},
        {"map.geojson", std::string(kMap, 60)},
        {"camera.xml", ""},
        {"camera.xml", noise},
        {"camera.xml", "<Configuration/>"},
        {"camera.xml",
         "<Configuration si='-1'><Options><A><frameSize Width='6400' Height='3600'/></A></Options></Configuration>"},
        {"camera.xml",
         "<Configuration><Options><A><frameSize Width='1e999' Height='x'/></A></Options></Configuration>"},
    };
    for (const auto& [name, content] : files) {
        const std::string good = ReadFile(name);
        WriteFile(name, content);
        AROverlay overlay = Load();
        EXPECT_TRUE(Draw(overlay).InkBounds(kWhite).Empty()) << content;
        // Putting the good file back means that each case spoils one input at a time.
        WriteFile(name, good);
    }
    AROverlay nothing("none.shp", "none.xml", "none/styles.txt");
    EXPECT_TRUE(Draw(nothing).InkBounds(kWhite).Empty());
}

TEST_F(AR, SurvivesBadStyleTables) {
    for (const char* styles :
         {"\xff\xfe:::", "@lines_style", "@lines_style:", "@lines_style:PEN(", "@lines_style:@lines_style",
          "@lines_style:PEN(c:,w:1e999)", "@lines_style:PEN(w:-5px)", "@lines_style:PEN(w:nan)"}) {
        WriteFile("styles.txt", styles);
        AROverlay overlay = Load();
        // This point lies on the line with a style of its own, which must be drawn even when the
        // table is unusable.
        EXPECT_EQ(Draw(overlay).At(300, 909), (Rgb{0, 255, 255})) << styles;
    }
    // The folder is missing, so the table can be neither read nor written; the default red line
    // shows that drawing goes on.
    AROverlay unwritable("map.geojson", "camera.xml", "none/styles.txt");
    EXPECT_EQ(At(Draw(unwritable), kOnLine), kRed);
}

}  // namespace
}  // namespace ZEL::Motion

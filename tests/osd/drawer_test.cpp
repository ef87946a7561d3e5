/*
 * Paints the on-screen display with OSDDrawer onto an off-screen canvas of 1920 by 1080 and judges
 * the result by its pixels. SetFramePos and SetMetaData hand over the records, Draw clears the
 * canvas to grey, paints one picture and reads it back, and Shown tells from two background pixels
 * which display appeared. The tests cover the choice of display, colours, snapshot flash, logo,
 * map overlay, banner and random records.
 */
#include <filesystem>
#include <random>

#include "osd/display.h"
#include "osd/zel_osd_drawer.h"
#include "spatial/zel_ar_overlay.h"
#include "support/files.h"
#include "support/recorded.h"
#include "zelrenderer/fixture.h"

namespace ZEL {
namespace {

using namespace Render;

constexpr char kLogoFile[] = "VELMAR_LOGO_BLACK.png";
constexpr Rgb kGrey{100, 100, 100};
// kGrey beneath a display's background, at half its brightness: 100 becomes 50.
constexpr Rgb kShaded{50, 50, 50};
constexpr ZELLanguage kLanguages[] = {ZELLanguage::Chinese, ZELLanguage::English, ZELLanguage::Russian,
                                      ZELLanguage::Korean};

class Drawer : public OffScreen {
protected:
    Drawer() : OffScreen({1920, 1080}) {}

    void Clear() {
        renderer->SetDrawColor(kGrey.red, kGrey.green, kGrey.blue, 255);
        renderer->RenderClear();
    }
    Image Draw(const OSDOptions& options = {}) {
        Clear();
        drawer->Draw(options);
        return Pixels(canvas);
    }
    /// By the backgrounds that only one of the displays has.
    std::string Shown(const OSDOptions& options) {
        const Image image = Draw(options);
        if (image.At(1330, 10).Near(kShaded)) return "full";
        return image.At(1900, 615).Near(kShaded) ? "compact" : "none";
    }
    // Writes the geometry and a camera description to the working folder, then adds an overlay
    // that reads them. The overlay is returned so that a test can switch it off later.
    std::shared_ptr<Motion::AROverlay> AddMap(const char* geometry) {
        WriteFile("map.geojson", geometry);
        WriteFile("camera.xml",
                  "<Configuration><Options><A><frameSize Width='6400' Height='3600'/></A></Options></Configuration>");
        auto overlay = std::make_shared<Motion::AROverlay>("map.geojson", "camera.xml", "styles.txt");
        drawer->AddOverlay(overlay);
        return overlay;
    }

    std::shared_ptr<OSDDrawer> drawer = OSDDrawer::Create(renderer);
};

TEST_F(Drawer, TheOperatorOverridesTheAircraftAndRecordsLastUntilTheNext) {
    using enum ZELOSDOperator;
    EXPECT_TRUE(Draw({.osd_operator = Full}).InkBounds(kGrey).Empty()) << "no record yet";

    // Indexed by display_mode, and applied only when the options name no operator choice.
    const char* const by_aircraft[] = {"compact", "full", "none"};
    for (uint8_t mode = 0; mode < 3; ++mode) {
        const FramePosRecord pos{.display_mode = mode};
        drawer->SetFramePos(&pos);
        EXPECT_EQ(Shown({.osd_operator = Full}), "full");
        EXPECT_EQ(Shown({.osd_operator = Compact}), "compact");
        EXPECT_EQ(Shown({.osd_operator = Hidden}), "none");
        EXPECT_EQ(Shown({.osd_operator = Full, .overlays_only = true}), "none");
        for (int picture = 0; picture < 2; ++picture) {
            // Null stands for a picture that came without a record: the last record stays in
            // force, here for two pictures in a row.
            drawer->SetFramePos(nullptr);
            drawer->SetMetaData(nullptr);
            EXPECT_EQ(Shown({}), by_aircraft[mode]);
        }
    }
}

TEST_F(Drawer, PaintsMarkersAndWarningsInTheirColours) {
    const FramePosRecord pos{.rtt_mode = 1, .display_mode = 1};
    drawer->SetFramePos(&pos);
    const Image full = Draw();
    EXPECT_THAT(full.At(955, 535), IsColour(Rgb{255, 255, 0}));
    EXPECT_THAT(full.At(1612, 868), IsColour(Rgb{190, 190, 0}));
    EXPECT_THAT(full.At(1832, 908), IsColour(kRed));
    // Counts dark pixels in the bar instead of naming one, because the shapes of the letters
    // depend on the font.
    EXPECT_GT(full.Count({1725, 900, 110, 17}, kBlack, 60), 20) << "the text on the bar";
    // The centre marker is painted even when the display itself is hidden.
    EXPECT_THAT(Draw({.osd_operator = ZELOSDOperator::Hidden, .overlays_only = true}).At(955, 535),
                IsColour(Rgb{255, 255, 0}));
}

TEST_F(Drawer, FlashesForTenPicturesEvenWithoutARecord) {
    drawer->StartSnapshotFlash();
    // The count goes down with each Draw: pictures 1 to 10 have the red edge, and the 11th is
    // plain grey again.
    for (int picture = 1; picture <= 11; ++picture) EXPECT_EQ(Draw().At(4, 500), picture <= 10 ? kRed : kGrey);
}

TEST_F(Drawer, AddsTheLogosColoursToThePictureAndIgnoresABadFile) {
    const FramePosRecord pos{};
    const auto under_logo = [&] {
        // A new drawer for each case, so that nothing loaded for the previous one carries over.
        drawer = OSDDrawer::Create(renderer);
        drawer->SetFramePos(&pos);
        return Draw({.overlays_only = true}).At(1700, 1030);
    };
    LogCapture log;
    EXPECT_EQ(under_logo(), kGrey);
    WriteFile(kLogoFile, "\x89PNG\r\n\x1a\n cut short");
    EXPECT_EQ(under_logo(), kGrey);
    std::filesystem::remove(kLogoFile);
    Image{1, 1, {0, 20, 90, 255}}.Save(kLogoFile);
    // The colours are added to the grey: 100 + 90 red, 100 + 20 green, 100 + 0 blue. The image
    // lists its bytes blue first, and its single pixel is stretched over the logo's area.
    EXPECT_THAT(under_logo(), IsColour(Rgb{190, 120, 100}));
    std::filesystem::remove(kLogoFile);
    // Neither a missing logo nor a damaged one is worth a log entry.
    EXPECT_EQ(log.Size(), 0);
}

TEST_F(Drawer, GivesEnabledOverlaysThePoseEvenWhileHidden) {
    const auto overlay = AddMap(R"({"type": "MultiPoint", "coordinates": [[120, 30.001], [120.001, 30]]})");
    // The camera looks straight down (-1.5708 rad) from 1200 - 200 = 1000 m with a 60° view, so
    // 960 pixels cover 577 m, about 1.66 pixels per metre. The point 0.001° north is 111 m away
    // and lands 184 pixels above the centre; the one 0.001° east is 96 m away and lands 160 pixels
    // to the right.
    const FramePosRecord pos{.latitude = 30'0000000,
                             .longitude = 120'0000000,
                             .target_height = 200,
                             .horizontal_fov = 10472,
                             .gimbal_frame_tilt = -15708,
                             .display_mode = 2,
                             .altitude = 1200'00};
    drawer->SetFramePos(&pos);
    // How far a point's mark reaches beyond the point on each side.
    constexpr int kReach = 7;
    EXPECT_EQ(Draw().InkBounds(kGrey), (VRect{960 - kReach, 356 - kReach, 160 + 2 * kReach, 184 + 2 * kReach}));
    overlay->SetEnabled(false);
    EXPECT_TRUE(Draw().InkBounds(kGrey).Empty());
}

TEST_F(Drawer, TheBannerFitsOnOneLineInEveryLanguage) {
    for (const ZELLanguage language : kLanguages) {
        Clear();
        drawer->DrawStreamInterrupt(language);
        const VRect ink = Pixels(canvas).InkBounds(kGrey);
        EXPECT_NEAR(ink.x + ink.w / 2, 960, 100);
        // The upper bound catches a banner that wraps, as a second line would make the ink taller.
        EXPECT_THAT(ink.h, testing::AllOf(testing::Gt(60), testing::Lt(130)));
    }
}

TEST_F(Drawer, RandomRecordsNeverStopThePicture) {
    AddMap(R"({"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [10, 10, 1e300]},
        {"type": "LineString", "coordinates": [[-170, -80], [0, 0], [170, 80], [1e308, -1e308], [-170, 80]]}]})");
    LogCapture quiet;
    // The fixed seed repeats the same records on every run, so a failure can be reproduced.
    std::mt19937 random(1);
    const auto scramble = [&](auto& record) {
        // Overwrites the record byte by byte, which is only allowed for trivially copyable types.
        std::ranges::generate(std::as_writable_bytes(std::span(&record, 1)), [&] { return std::byte(random()); });
    };
    FramePosRecord pos;
    const auto meta = std::make_unique<MetaDataBasicRecord>();
    for (uint32_t round = 0; round < 360; ++round) {
        scramble(pos);
        if (round % 20 == 0) scramble(*meta);
        // Pure noise would hardly ever pass the conditions for detections, boxes and the map.
        meta->detection_list_valid = round % 7 == 0;
        pos.tracking_state %= 3;
        pos.box_channel %= 5;
        pos.roll /= 30;
        drawer->SetFramePos(&pos);
        drawer->SetMetaData(meta.get());
        // The language runs from 0 to 4, one value more than the four in kLanguages, and the
        // operator changes every 30 rounds.
        ASSERT_NO_THROW(drawer->Draw({.language = ZELLanguage{round % 5},
                                      .osd_operator = ZELOSDOperator{1 + round / 30 % 2},
                                      .coordinate_system = OSDCoordinateSystem{round % 6},
                                      .ir_temperatures = round % 11 == 0,
                                      .box_rotation = pos.heading}));
    }
    // After all the noise a normal display must still appear. The filter -1 leaves out the random
    // detections, which might otherwise cover the pixels that Shown looks at.
    EXPECT_EQ(Shown({.osd_operator = ZELOSDOperator::Full, .detection_filter = -1}), "full");
}

}  // namespace
}  // namespace ZEL

/*
 * Plays a live stream with a map overlay switched on and judges the outcome by window pixels,
 * status reports and log lines. The fixture's constructor writes the camera file and fills in the
 * host's record, so a test only has to write its own map before it starts to play. One test
 * follows a single map line through the host's colour and switch requests; the other feeds a
 * broken map and random positions and expects pictures to keep coming.
 */
#include <random>

#include "live_fixture.h"
#include "support/files.h"

namespace ZEL::Test {
namespace {

class LiveOverlay : public LivePlayerTest {
protected:
    LiveOverlay() {
        WriteFile("camera.xml",
                  "<Configuration><Options><A><frameSize Width='6400' Height='3600'/></A></Options></Configuration>");
        host.record.ar_enable = host.record.ar_show_line = 1;
        host.record.ar_camera_config_path = "camera.xml";
        host.record.ar_vector_path = "map.geojson";
        host.record.ar_style_path = "styles.txt";
    }
};

TEST_F(LiveOverlay, DrawsTheMapAsTheHostAsks) {
    WriteFile("map.geojson", R"({"type": "LineString", "coordinates": [[119.9, 30.001], [120.1, 30.001]]})");
    Play({.paint = PaintSolid(16), .metadata = [](int) {
              return Metadata{.position = {.latitude = 30'0000000,
                                           .longitude = 120'0000000,
                                           .horizontal_fov = 10472,
                                           .gimbal_frame_tilt = -15708,
                                           .display_mode = 2,
                                           .altitude = 1000'00}};
          }});
    // Looking straight down from 1000 m with a 60 degree view, the 1920 columns of the canvas span
    // about 1155 m. The line lies 0.001 degrees, some 111 m, north of the aircraft, hence 184 rows
    // above the middle row 540, at row 356. The window is a third of the canvas in each direction.
    const auto line_becomes = [&](const Rgb& colour) { return host.WaitForPixel(960 / 3, 356 / 3, colour); };

    EXPECT_TRUE(line_becomes({255, 0, 0}));
    char reused[] = "#00FFFF";
    host->SetAROverlayParam2(true, reused);
    // The buffer now reads #0000FF. The line must still turn cyan, so the player may not go on
    // reading the caller's string after the call.
    reused[3] = reused[4] = '0';
    EXPECT_TRUE(line_becomes({0, 255, 255}));
    host->SetAROverlayParam2(true, nullptr);
    EXPECT_TRUE(line_becomes({255, 0, 0}));
    host->SetAROverlaySwitch2(false);
    EXPECT_TRUE(line_becomes({0, 0, 0}));
}

TEST_F(LiveOverlay, ABrokenMapAndRandomRecordsNeverStopThePicture) {
    WriteFile("map.geojson", R"({"type": "LineStr)");
    host.record.osd_operator = ZELOSDOperator::Full;
    Play({.metadata = [](int number) {
        Metadata metadata;
        // Seeded with the picture number, so each run feeds the same records.
        std::mt19937 random(number);
        for (std::byte& byte : std::as_writable_bytes(std::span(&metadata.position, 1))) byte = std::byte(random());
        return metadata;
    }});
    for (uint32_t system = 0; system < 5; ++system) {
        host->SetCoordinateSystem(OSDCoordinateSystem{system});
        ASSERT_TRUE(host.WaitForPictures(10));
    }
    EXPECT_THAT(host.statuses.All(), testing::ElementsAre(Report{1, kStartReport}));
    EXPECT_GT(log.Count("not transforms to UTM"), 0);
}

}  // namespace
}  // namespace ZEL::Test

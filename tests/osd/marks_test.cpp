/*
 * Checks the marks of the display as entries in a display list, without painting anything. A
 * Display holds the records and options; Only runs a single drawing function on them, while Next
 * builds the whole list through a layout that remembers earlier pictures. The expected coordinates
 * pin down how angles, boxes and gates are turned into pixels on the 1920 by 1080 canvas.
 */
#include <climits>
#include <cmath>

#include "osd/display.h"
#include "osd/zel_osd_symbology.h"
#include "osd/zel_osd_targets.h"

namespace ZEL::OSD {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(Dial, ThePointerFollowsThePanAllTheWayRound) {
    Display d;
    // The first corner of the dial's first triangle is the tip.
    const auto pointer = [&] { return All<Triangle>(d.Only(DrawGimbalDial)).at(0).corners; };
    EXPECT_THAT(pointer(), ElementsAre(Point{1800, 397}, Point{1812, 420}, Point{1788, 419}));
    // The counter is an int because an int16_t could never exceed SHRT_MAX, and the loop would not
    // end.
    for (int pan = SHRT_MIN; pan <= SHRT_MAX; ++pan) {
        d.pos.gimbal_frame_pan = static_cast<int16_t>(pan);
        const Point tip = pointer()[0];
        // The tip runs on a circle of radius 103 around (1800, 500), with the pan in units of
        // 0.0001 rad. The tolerance of 1.1 allows for whole pixels.
        ASSERT_NEAR(tip.x, 1800 + 103 * std::sin(pan * 1e-4), 1.1) << pan;
        ASSERT_NEAR(tip.y, 500 - 103 * std::cos(pan * 1e-4), 1.1) << pan;
    }

    // In this mode the pointer rests at zero, although the pan is still SHRT_MAX from the loop and
    // the azimuth is 5000.
    d.pos.roll_correction_mode = 2;
    d.pos.gimbal_attitude_azimuth = 5000;
    EXPECT_EQ(pointer()[0], (Point{1800, 397}));
    EXPECT_EQ(TextAt(d.Only(DrawGimbalDial), {1785, 357}), "0.0°");
    EXPECT_THAT(d.Only(DrawPanScale), IsEmpty());
    EXPECT_THAT(d.Only(DrawTiltScale), IsEmpty());
}

TEST(Scales, PointAtTheGimbalsAngles) {
    const struct {
        void (*scale)(DisplayList&, const Frame&);
        int16_t angle;
        Point tip;
        Point label_at;
        const char* label;
    } cases[] = {
        {DrawPanScale, 0, {940, 1050}, {950, 1060}, "0°"},
        {DrawPanScale, 31413, {1389, 1050}, {1399, 1060}, "179°"},
        {DrawPanScale, 31431, {490, 1050}, {500, 1060}, "180°"},
        {DrawPanScale, -1800, {914, 1050}, {874, 1060}, "349°"},
        {DrawTiltScale, 0, {40, 540}, {5, 548}, "0°"},
        {DrawTiltScale, -15708, {40, 840}, {5, 812}, "-90°"},
    };
    // The pan scale has 2.5 pixels per degree around 940: -1800 is -10.3°, so the tip is at 914,
    // and the label counts on from 360 to read 349°. Just past half a turn, 31431 jumps to the
    // left end at 490. Labels drop the fraction, so 179.98° reads 179°.
    for (const auto& c : cases) {
        // Both angles get the same value, so one table serves both scales.
        const Display d{.pos = {.gimbal_frame_pan = c.angle, .gimbal_frame_tilt = c.angle}};
        const DisplayList list = d.Only(c.scale);
        EXPECT_EQ(All<Triangle>(list).at(0).corners[0], c.tip) << c.label;
        EXPECT_EQ(TextAt(list, c.label_at), c.label);
    }
}

TEST(CentreMarker, IsVioletFor150PicturesAfterItsOwnStreamsRestart) {
    const auto is = [](Colour colour) { return testing::Contains(Box{{950, 530, 20, 20}, 1, colour, true}); };
    Display d{.pos = {.rtt_mode = 1, .marker_restart = 1}};
    Display other{.pos = {.rtt_mode = 1}};
    for (int picture = 1; picture <= 152; ++picture) {
        ASSERT_THAT(All<Box>(d.Next()), is(picture <= 150 ? Colour::Violet : Colour::Yellow)) << picture;
        ASSERT_THAT(All<Box>(other.Next()), is(Colour::Yellow));
        // The restart is flagged for the first picture only, and the violet must last through the
        // 150th without it. The second display has its own layout and stays yellow throughout.
        d.pos.marker_restart = 0;
    }
    d.pos.rtt_mode = 0;
    EXPECT_THAT(All<Box>(d.Next()), testing::Not(is(Colour::Yellow)));
}

Display Tracking(uint8_t state, uint8_t channel) {
    return {.pos = {.tracker_gate_x = 16,
                    .tracker_gate_y = 100,
                    .tracker_gate_width = 64,
                    .tracker_gate_height = 32,
                    .recognition_box_x = 100,
                    .recognition_box_y = 100,
                    .recognition_box_width = 50,
                    .recognition_box_height = 40,
                    .tracking_state = state,
                    .box_channel = channel}};
}

TEST(Tracking, BoxAndGateLandOnThePictureThatIsTracked) {
    const struct {
        uint8_t state;
        uint8_t channel;
        Line box_top;
        Line gate_across;
    } cases[] = {
        {1, 3, {{100, 100}, {150, 100}, 3, Colour::Red}, {{-16, 100}, {48, 100}, 2}},
        {1, 2, {{1578, 18}, {1587, 18}, 2, Colour::Red}, {{1562, 18}, {1569, 18}, 2}},
        {0, 1, {{1610, 50}, {1635, 50}, 3, Colour::Red}, {{1562, 50}, {1584, 50}, 2}},
        {0, 0, {{472, 187}, {565, 187}, 3, Colour::Red}, {{287, 187}, {375, 187}, 2}},
    };
    // The gate's x is its centre, so 16 with a width of 64 spans -16 to 48, whereas the box starts
    // at its x. In the last case both are scaled by 1.875 and moved right by 285: the box's 100
    // becomes 472 and its width 93. The gate would start at 255 but is cut at 287, near the
    // picture's edge.
    for (const auto& c : cases) {
        // Flipping the lowest bit puts a wrong channel in the record, so the result is right only
        // if the option takes precedence.
        Display overridden = Tracking(c.state, c.channel ^ 1);
        overridden.options.box_channel = c.channel;
        for (const Display& d : {Tracking(c.state, c.channel), std::move(overridden)}) {
            EXPECT_EQ(All<Line>(d.Only(DrawRecognitionBox)).at(0), c.box_top);
            EXPECT_EQ(All<Line>(d.Only(DrawTrackingGate)).at(0), c.gate_across);
        }
    }
}

TEST(Tracking, TheBoxIsLeftOutWhereItWouldMislead) {
    // The list type is spelled out because each lambda has a type of its own and must first become
    // a plain function pointer.
    for (void (*change)(Display&) : std::initializer_list<void (*)(Display&)>{
             WITH(d.pos.recognition_box_x = 1), WITH(d.pos.recognition_box_height = 979), WITH(d.pos.box_channel = 4),
             WITH(d.pos.tracking_state = 0, d.pos.inset_box_mode = 2)}) {
        // Tracking(1, 1) does give a box, as the next test shows, so the change alone has to
        // account for the empty list.
        Display d = Tracking(1, 1);
        change(d);
        EXPECT_THAT(d.Only(DrawRecognitionBox), IsEmpty());
    }
}

TEST(Tracking, ARecognisedVehicleIsGreenAndNamedAndTurnsWithRollCorrection) {
    Display d = Tracking(1, 1);
    d.pos.recognition_locked = 1;
    d.pos.recognition_class = 2;
    // Half a turn, which has no effect until roll correction is switched on below.
    d.options.box_rotation = 31416;
    EXPECT_EQ(All<Line>(d.Only(DrawRecognitionBox)).at(1), (Line{{150, 100}, {150, 140}, 3, Colour::Green}));
    EXPECT_EQ(TextAt(d.Only(DrawRecognitionBox), {100, 60}), "Truck");
    d.pos.roll_correction_mode = 1;
    // The corner (100, 100) turns about the centre to (1820, 980). The name stays upright 40
    // pixels above it, and rounding makes that 939.
    EXPECT_EQ(TextAt(d.Only(DrawRecognitionBox), {1820, 939}), "Truck");
}

TEST(Tracking, WithoutATargetThereIsASearchCross) {
    Display d{.pos = {.search_cross_width = 80, .search_cross_height = 40, .tracking_state = 2, .box_channel = 1}};
    EXPECT_THAT(d.Only(DrawTrackingGate), IsEmpty());
    EXPECT_THAT(All<Line>(d.Only(DrawRecognitionBox)),
                testing::IsSupersetOf({Line{{920, 540}, {1000, 540}, 3}, Line{{1160, 390}, {1060, 390}, 3}}));
    d.pos.box_channel = 2;
    d.pos.roll_correction_mode = 1;
    // On this channel the cross is scaled by 1.875: the width of 80 becomes 150, from 885 to 1035,
    // and the height of 40 becomes 74 in whole pixels. Nothing but the two lines is drawn.
    EXPECT_THAT(All<Line>(d.Only(DrawRecognitionBox)),
                ElementsAre(Line{{885, 540}, {1035, 540}, 3}, Line{{960, 503}, {960, 577}, 3}));
}

TEST(Detections, AreFilteredByClass) {
    Display d;
    d.meta->detection_list_valid = 1;
    d.meta->detection_count = 4;
    d.meta->selected_track_id = 11;
    d.meta->detections[0] = {10, 50, 20, 20, 0, 90, 10};
    d.meta->detections[1] = {40, 50, 20, 20, 1, 91, 11};
    d.meta->detections[2] = {70, 50, 20, 20, 2, 92, 12};
    // The right edge of this box would not fit in an int, yet its caption is still expected.
    d.meta->detections[3] = {INT_MAX, INT_MIN, INT_MAX, 1, 32, 93, 13};
    const char* const all = "90 10 red 91 red 11 92 12 93 13 ";
    // Filters 0 and 16 list all four by score and track number, with red for the selected track
    // 11. Filter 5 leaves two, red and named by class, and -1 leaves none.
    for (const auto& [filter, expected] : {std::pair{0, all}, {16, all}, {5, "red person red boat "}, {-1, ""}}) {
        d.options.detection_filter = filter;
        std::string captions;
        for (const Text& text : All<Text>(d.Only(DrawAiDetections))) {
            captions += (text.colour == Colour::Red ? "red " : "") + WideToNarrow(text.text) + ' ';
        }
        EXPECT_EQ(captions, expected);
    }
    d.options.detection_filter = 0;
    // The caption starts at the box's right edge, 10 + 20, and 25 pixels above its top.
    EXPECT_EQ(TextAt(d.Next(), {30, 25}), "90");
    // The count comes from the record and may exceed the list, so no more than 512 boxes are
    // drawn.
    d.meta->detection_count = 600;
    EXPECT_EQ(All<Box>(d.Only(DrawAiDetections)).size(), 512);
    EXPECT_STREQ(AiClassName(52), L"rocket");
    EXPECT_STREQ(AiClassName(53), L"");
}

TEST(Temperatures, ShowOnlyWhenSwitchedOn) {
    Display d;
    d.meta->ir_temperature_count = 1;
    d.meta->ir_temperatures[0] = {.ir_mark_width = 50, .ir_mark_x = 600, .ir_mark_y = 500, .ir_mark_low = -4};
    // The text belongs at the mark's right edge, 600 + 50. With the option off nothing starts
    // there, although the record holds a temperature.
    EXPECT_EQ(TextAt(d.Next(), {650, 530}), "");
    d.options.ir_temperatures = true;
    EXPECT_EQ(TextAt(d.Next(), {650, 530}), "L: -4°");
}

}  // namespace
}  // namespace ZEL::OSD

/*
 * Checks the texts and warning bars that Display puts on the screen, by setting a few flight
 * values and reading the list that Next returns. The panel tables go through Check, which draws
 * one picture of a new Display per case, so no case can influence another. The descent test needs
 * many pictures from one Display instead, the local time is computed without any, and the label
 * test compares whole pictures between languages. Texts are found by position, so moving a line on
 * the screen means changing its points here.
 */
#include <regex>

#include "osd/display.h"
#include "osd/zel_osd_readings.h"
#include "support/sample_flight.h"

namespace ZEL::OSD {
namespace {

using enum ZELLanguage;

// One change to a new Display and what must then show at one point. The change is a plain function
// pointer, so it can't capture anything and works only through the Display it is handed.
struct Case {
    void (*change)(Display&);
    Point at;
    const char* text;
    int bar_width = 0;  ///< 0 for a line without a bar.
};

void Check(std::initializer_list<Case> cases, ZELOSDOperator display = ZELOSDOperator::Full) {
    for (const Case& c : cases) {
        Display d;
        d.options.osd_operator = display;
        c.change(d);
        // Only the first picture is looked at, so a warning that builds up over several pictures
        // can't show here.
        const DisplayList list = d.Next();
        EXPECT_EQ(TextAt(list, c.at), c.text);

        // Stays 0 if no block starts exactly at the text's point, so a case that gives no width
        // also demands that there is no bar.
        int bar_width = 0;
        for (const Block& block : All<Block>(list)) {
            if (Point{block.rect.x, block.rect.y} == c.at) bar_width = block.rect.w;
        }
        EXPECT_EQ(bar_width, c.bar_width) << c.text;
    }
}

// Speeds count tenths of a metre per second: airspeed 200 less ground speed 235 gives a WS of
// -3.5m/s. Heading -10000 is -57.3° and wraps to 302.7°, whereas AOS keeps its sign, 0 less 302.7.
// Flight time 360125 is 100 hours and 125 seconds, and the hours don't roll over at 24.
TEST(AircraftPanel, ShowsItsValues) {
    Check({
        {WITH(d.pos.true_airspeed = 30001, d.pos.paired_airspeed = 255), {100, 227}, "TAS: 0.0(25.5)m/s"},
        {WITH(d.pos.true_airspeed = 200, d.pos.ground_speed = 235), {510, 227}, "WS: -3.5m/s"},
        {WITH(d.pos.heading = -10000), {100, 242}, "Heading: 302.7°"},
        {WITH(d.pos.velocity_east = -500), {300, 242}, "V-Dir: 270.0°"},
        {WITH(d.pos.velocity_north = 100, d.pos.heading = -10000), {510, 242}, "AOS: -302.7°"},
        {WITH(d.pos.home_bearing = -100), {100, 257}, "H2H: 302.7°"},
        {WITH(d.pos.flight_time = 360125), {510, 257}, "FLT: 100:02:05"},
        {WITH(d.pos.pdop = 12), {740, 257}, "Pdop: 1.2"},
        {WITH(d.pos.pdop = 12, d.options.whole_seconds = true), {740, 257}, "Pdop: 0.0"},
        {WITH(d.pos.throttle_command = 62), {510, 272}, "THR: 62%"},
        {WITH(d.pos.flight_phase = 20), {100, 287}, "APS: DSRC"},
        {WITH(d.pos.flight_phase = 21), {100, 287}, ""},
        {WITH(d.pos.flight_phase = 8, d.pos.rtt_mode = 2), {100, 287}, "APS: RTT-M"},
        {WITH(d.options.language = Russian, d.pos.waypoint_number = 7), {367, 302}, "Точка маршрута полета: 7"},
        {WITH(d.options.language = Korean), {300, 227}, "GS: 0.0m/s"},
        {WITH(d.options.language = ZELLanguage{4}), {300, 227}, "GS: 0.0m/s"},
        {WITH(d.options.language = ZELLanguage{4}), {100, 242}, "航向：0.0°"},
    });
}

// Neighbouring values fix where a bar begins, for aircraft type 4 also at an upper limit, 2550
// against 2551. Propulsion voltages 4440 and 4439 both read 88.8V, yet only the second has a bar,
// so the limit must be compared with the raw value and not with the rounded text.
TEST(AircraftPanel, WarnsJustBeyondEachLimit) {
    Check({
        {WITH(d.pos.satellite_count = 5), {740, 242}, "GPS: 5"},
        {WITH(d.pos.satellite_count = 4), {740, 242}, "GPS: 4", 80},
        {WITH(d.pos.satellite_count = 9, d.options.whole_seconds = true), {740, 242}, "GPS: 0", 80},
        {WITH(d.options.language = Russian), {857, 242}, "Число спутников:0", 200},
        {WITH(d.pos.avionics_voltage = 2280), {100, 272}, "AviV: 22.80V"},
        {WITH(d.pos.avionics_voltage = 2279), {100, 272}, "AviV: 22.79V", 100},
        {WITH(d.pos.aircraft_type = 4, d.pos.avionics_voltage = 2550), {100, 272}, "AviV: 25.50V"},
        {WITH(d.pos.aircraft_type = 4, d.pos.avionics_voltage = 2551), {100, 272}, "AviV: 25.51V", 100},
        {WITH(d.pos.aircraft_type = 6, d.pos.propulsion_voltage = 4440), {300, 272}, "MotV: 88.8V"},
        {WITH(d.pos.aircraft_type = 6, d.pos.propulsion_voltage = 4439), {300, 272}, "MotV: 88.8V", 110},
        {WITH(d.pos.aircraft_type = 7, d.pos.propulsion_voltage = 1110), {300, 272}, "MotV: 22.2V"},
        {WITH(d.pos.engine_speed = 24), {740, 272}, "RPM: 1440"},
        {WITH(d.pos.engine_speed = 24, d.pos.aircraft_type = 1), {740, 272}, "RPM: 1440", 120},
        {WITH(d.pos.engine_speed = 25, d.pos.aircraft_type = 1), {740, 272}, "RPM: 1500"},
    });
}

// The delay is counted inside the Display, one step for each Next, so all pictures have to come
// from one object.
TEST(AircraftPanel, WarnsOfADescentFromIts121stPicture) {
    const auto warns = [](const DisplayList& list) {
        return std::ranges::count(All<Block>(list), Block{Bitmap::RedBar, {740, 227, 85, 17}}) == 1;
    };
    Display d{.pos = {.vertical_speed = -1}};
    for (int picture = 1; picture <= 130; ++picture) ASSERT_EQ(warns(d.Next()), picture >= 121) << picture;
    d.pos.vertical_speed = 0;
    EXPECT_FALSE(warns(d.Next()));
    // One picture without descent clears the count, so a new descent starts from the beginning and
    // doesn't warn at once.
    d.pos.vertical_speed = -1;
    EXPECT_FALSE(warns(d.Next()));
}

// Brings the CTL line to where servo state and control mode decide its text. With gimbal_ready
// alone at 1 it reads TRA, so tracking_state must be set too.
void Idle(Display& d, uint8_t servo_state, uint8_t control_mode) {
    d.pos.gimbal_ready = 1;
    d.pos.tracking_state = 2;
    d.pos.gimbal_servo_state = servo_state;
    d.pos.gimbal_control_mode = control_mode;
}

// Pan -1 wraps to 359.994°, while tilt -9000 stays negative at -51.570°. A horizontal_fov of 0
// must give 0.0x, not the result of a division by zero. A bar doesn't need a text: sd_status 5
// leaves the line empty and still expects one.
TEST(GimbalPanel, ShowsItsValuesAndStates) {
    Check({
        {WITH(d.pos.gimbal_version = 1023), {1505, 760}, "VER: PX410 10.2.3"},
        {WITH(d.pos.gimbal_voltage = 1200), {1725, 760}, "Power: 24.0V"},
        {WITH(d.pos.camera_model = 103, d.pos.tv_zoom = 3050), {1630, 780}, "/30.5x"},
        {WITH(d.pos.horizontal_fov = 1000), {1630, 780}, "/11.7x"},
        {WITH(d.pos.horizontal_fov = 0), {1630, 780}, "/0.0x"},
        {WITH(d.pos.gimbal_frame_pan = -1), {1505, 820}, "Pan: 359.994°"},
        {WITH(d.pos.gimbal_frame_tilt = -9000), {1725, 820}, "Tilt: -51.570°"},
        {WITH(d.pos.gimbal_servo_state = 3), {1505, 840}, "CTL: INIT"},
        {WITH(d.pos.gimbal_ready = 1), {1505, 840}, "CTL Mode: TRA"},
        {WITH(Idle(d, 2, 1)), {1505, 840}, "CTL Mode: Sleep"},
        {WITH(Idle(d, 1, 5)), {1505, 840}, "CTL Mode: A-Rate"},
        {WITH(Idle(d, 7, 6)), {1505, 840}, ""},
        {WITH(d.pos.rtt_mode = 1), {1505, 860}, "RTT: Auto", 110},
        {WITH(d.pos.rtt_mode = 3), {1505, 860}, "RTT: OFF"},
        {WITH(d.pos.dem_assist = 2), {1725, 860}, "DEM: OFF"},
        {WITH(d.pos.roll_correction_mode = 2), {1505, 880}, "RC:  North"},
        {WITH(d.pos.zone_search = 5), {1725, 880}, "ZS: IDL"},
        {WITH(d.pos.sd_capacity = 585), {1505, 900}, "SD: Norm/58.5G"},
        {WITH(d.pos.sd_status = 3, d.pos.sd_capacity = 585), {1505, 900}, "SD: ER/58.500000G", 110},
        {WITH(d.pos.sd_status = 3, d.pos.recording = 1), {1505, 900}, "SD: Norm", 110},
        {WITH(d.pos.sd_status = 5), {1505, 900}, "", 110},
        {WITH(d.pos.recording = 1), {1725, 900}, "REC: ON"},
        {WITH(d.pos.recording = 1, d.pos.sd_status = 1), {1725, 900}, "REC: OFF", 110},
        {WITH(d.pos.ir_palette = 7, d.options.language = Korean), {1505, 960}, "IR Mode: 의색6"},
        {WITH(d.pos.utc_offset_hours = -3), {1505, 980}, "UTC-3   2000.00.00               21:00:00"},
    });
}

// GDR is the level side of a right triangle: slant range 1000 and height 900 - 100 = 800 give the
// root of 1000² - 800², which is 600. Slant range 799 is shorter than height 800, so the root
// doesn't exist and 0 is shown. A null meta leaves the label without a value.
TEST(TargetPanel, ShowsRangesAndMotion) {
    Check({
        {WITH(d.meta->lrf_target_longitude = -1'5000000), {300, 32}, "Lon: W 1.50000000°"},
        {WITH(d.meta = nullptr), {300, 32}, "Lon: "},
        {WITH(d.options.language = Russian, d.meta->lrf_target_height = 9), {877, 32}, "Высота над уровнем моря：9m"},
        {WITH(d.options.language = Russian, d.options.coordinate_system = OSDCoordinateSystem::UTM),
         {267, 54},
         "31N 166021 0"},
        {WITH(d.pos.slant_range = 1000, d.pos.altitude_msl = 900, d.pos.target_height = 100), {300, 69}, "GDR: 600m"},
        {WITH(d.pos.slant_range = 799, d.pos.altitude_msl = 800), {300, 69}, "GDR: 0m"},
        {WITH(d.pos.slant_range = 65535), {300, 69}, "GDR: 65535m"},
        {WITH(d.meta->lrf_state = 0), {510, 69}, "LRF SLR: INVALID"},
        {WITH(d.meta->lrf_state = 1, d.meta->lrf_range_valid = 255, d.meta->lrf_distance = 812),
         {510, 69},
         "LRF SLR: 812 m"},
        {WITH(d.meta->lrf_state = 2, d.meta->lrf_range_valid = 254), {510, 69}, "LRF SLR: Overrange"},
        {WITH(d.meta->lrf_state = 3, d.options.language = Korean), {510, 69}, "LRF 직선거리: Close"},
        {WITH(d.meta->lrf_state = 7), {510, 69}, "LRF SLR: "},
        {WITH(d.pos.target_course = -157), {100, 91}, "TMD: 270.0°"},
        {WITH(d.pos.target_speed = 1000), {300, 91}, "TMS: 36.0km/h"},
    });
}

// Only the first two entries get a class. The others keep the default, which counts as person, so
// a count of 5 gives 3 persons.
void Detect(Display& d, uint32_t count) {
    d.meta->detection_list_valid = 1;
    d.meta->detection_count = count;
    d.meta->detections[0].detection_class = 3;
    d.meta->detections[1].detection_class = 7;
}

// The total repeats the reported count, but the classes are counted over 512 entries at most: 600
// gives 510 persons, 512 less the two set by Detect.
TEST(AiTotals, CountTheValidList) {
    Check({
        {WITH(Detect(d, 5)), {300, 313}, "person: 3"},
        {WITH(Detect(d, 5)), {970, 313}, "fire: 1"},
        {WITH(Detect(d, 600)), {100, 313}, "Total AI detection: 600"},
        {WITH(Detect(d, 600)), {300, 313}, "person: 510"},
        {WITH(Detect(d, 5), d.meta->detection_list_valid = 2), {100, 313}, "Total AI detection: 0"},
        {WITH(d.meta = nullptr, d.options.language = Korean), {510, 313}, "자동차: "},
    });
}

TEST(CompactStatus, ShowsItsValues) {
    Check(
        {
            {WITH(d.pos.horizontal_fov = 10566, d.options.language = Russian), {1790, 660}, "/1.0x"},
            {WITH(d.pos.ground_speed = 250), {1580, 760}, "GS: 90.0km/h"},
            {WITH(d.pos.home_distance = 999), {1580, 860}, "D2H: 999M"},
            {WITH(d.pos.home_distance = 1000), {1580, 860}, "D2H: 1.00KM"},
            {WITH(d.pos.utc_hour = 23, d.pos.utc_second = 9), {1580, 960}, "2000.00.00  23:00:09"},
        },
        ZELOSDOperator::Compact);
}

// An hour outside 0 to 23 moves the date: 20 + 8 is 4 o'clock on the next day, here in the next
// year, while 3 - 3 = 0 stays on its day. In month 13 the hour still wraps, 16 + 8 to 0, but the
// date is left alone.
TEST(LocalTime, CarriesThroughTheCalendar) {
    const struct {
        FramePosRecord utc;
        std::array<int, 4> local;
    } cases[] = {
        {{.utc_year = 24, .utc_month = 12, .utc_day = 31, .utc_hour = 20, .utc_offset_hours = 8}, {2025, 1, 1, 4}},
        {{.utc_year = 24, .utc_month = 3, .utc_day = 1, .utc_hour = 2, .utc_offset_hours = -3}, {2024, 2, 29, 23}},
        {{.utc_year = 24, .utc_month = 3, .utc_day = 1, .utc_hour = 3, .utc_offset_hours = -3}, {2024, 3, 1, 0}},
        {{.utc_year = 24, .utc_month = 13, .utc_day = 1, .utc_hour = 16, .utc_offset_hours = 8}, {2024, 13, 1, 0}},
    };
    for (const auto& c : cases) {
        const LocalTime time = ToLocalTime(c.utc);
        // The extra brackets keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array{time.year, time.month, time.day, time.hour}), c.local);
    }
}

/// The compiler cannot check the labels' formats against their values.
TEST(Labels, GiveTheSameNumbersInEveryLanguage) {
    const auto numbers = [](const DisplayList& list) {
        static const std::regex number(R"(\d+(\.\d+)?)");
        // Names with digits in them, such as D2H, are cut out first, or their digits would be
        // compared as values.
        static const std::regex name("WGS-?84|[DH]2H|[SV]?[VL]2[VL]");
        std::vector<std::string> found;
        for (const Text& item : All<Text>(list)) {
            const std::string text = std::regex_replace(WideToNarrow(item.text), name, "");
            found.insert(found.end(), std::sregex_token_iterator(text.begin(), text.end(), number), {});
        }
        return found;
    };
    const ZEL::Test::Metadata flight = ZEL::Test::SampleFlightMetadata(3);
    // Half the variant, 0 to 4, picks the SD state and the coordinate system together, and its
    // remainder the operator, so each of the five pairs is drawn in both layouts.
    for (uint8_t variant = 0; variant < 10; ++variant) {
        Display d{.pos = flight.position};
        *d.meta = *flight.basic;
        d.pos.sd_status = variant / 2;
        d.pos.recording = 0;
        d.options.osd_operator = variant % 2 ? ZELOSDOperator::Full : ZELOSDOperator::Compact;
        d.options.coordinate_system = static_cast<OSDCoordinateSystem>(variant / 2);
        // Taken before a language is set, so the default language gives the standard. Numbers are
        // compared in list order, so each language must also draw its values in the same order.
        const std::vector<std::string> english = numbers(d.Next());
        for (const ZELLanguage language : {Chinese, Russian, Korean}) {
            d.options.language = language;
            EXPECT_EQ(numbers(d.Next()), english);
        }
    }
}

}  // namespace
}  // namespace ZEL::OSD

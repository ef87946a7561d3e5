/*
 * Draws the aircraft's flight readings as a titled table, with red bars at values outside their
 * limits. Small functions each turn one group of fields of the position record into a row: they
 * scale the raw values, pick the label in the frame's language and decide on the bars.
 * DrawAircraftPanel then writes the rows at fixed heights, in columns chosen by language. The row
 * functions keep no state, and the order of their cells is the order on the screen.
 */
#include <array>
#include <limits>

#include "osd/zel_osd_panel_writer.h"
#include "osd/zel_osd_panels.h"
#include "osd/zel_osd_readings.h"

namespace ZEL::OSD {
namespace {

// The texts stand in the order Chinese, English, Russian, Korean. Some labels below have no Korean
// text and leave that place at its default.
constexpr Label kTitle{L"载机信息", L"ACFT", L"Информация о ЛА-носителе", L"기체 정보"};

constexpr PositionLabels kPosition{
    .headings = {{L"WGS-84 大地", L"WGS Geodetic", L"WGS-84 земля"},
                 {L"CGCS2000 大地", L"CGCS2000 Geodetic", L"CGCS2000 земля"},
                 {L"CGCS2000 高斯", L"CGCS2000 Gaus", L"CGCS2000 Гаусс"},
                 kUtmHeading,
                 kMgrsHeading},
    .longitude = {L"经度：%ls %.8lf°", L"Lon: %ls %.8lf°", L"Долгота: %ls %.8lf°", L"경도: %ls %.8lf°"},
    .latitude = {L"纬度：%ls %.8lf°", L"Lat: %ls %.8lf°", L"Широта: %ls %.8lf°", L"위도: %ls %.8lf°"},
    .longitude_dms = {L"经度：%ls", L"Lon: %ls", L"Долгота: %ls", L"경도: %ls"},
    .latitude_dms = {L"纬度：%ls", L"Lat: %ls", L"Широта: %ls", L"위도: %ls"},
    .converted_height = {L"高度：%dm", L"Hgt: %dm", L"Высота: %dm", L"높은: %dm"},
};
// The translations need the same conversions in the same order, because one call supplies the
// arguments for whichever is chosen: here two integers.
constexpr Label kAltitude{L"海拔：%d(%d)m", L"HMSL: %d(%d)m", L"Высота над уровнем моря: %d(%d)m",
                          L"해발고도: %d(%d)m"};
constexpr Label kRelativeHeight{L"相对高度：", L"RH: ", L"Относительная высота: ", L"절대고도: "};

constexpr Label kAirSpeed{L"空速：%.1f(%.1f)米/秒", L"TAS: %.1f(%.1f)m/s", L"Воздушная скорость：%.1f(%.1f)m/s"};
constexpr Label kGroundSpeed{L"地速：%.1f米/秒", L"GS: %.1fm/s", L"Путевая скорость:%.1fm/s"};
constexpr Label kWindSpeed{L"风速：%.1f米/秒", L"WS: %.1fm/s", L"Скорость ветра:%.1fm/s", L"풍속: %.1fm/s"};
constexpr Label kVerticalSpeed{L"垂直速率：%.1f米/秒", L"VS: %.1fm/s", L"Вертикальная скорость:%.1fm/s"};
constexpr Label kHeading{L"航向：%.1f°", L"Heading: %.1f°", L"Курс: %.1f°", L"기수방위: %.1f°"};
constexpr Label kCourse{L"速度航向：%.1f°", L"V-Dir: %.1f°", L"Скоростной курс:%.1f"};
constexpr Label kSideslip{L"侧滑角：%.1f°", L"AOS: %.1f°", L"Угол бокового скольжения:%.1f°"};
constexpr Label kSatellites{L"卫星数：%d", L"GPS: %d", L"Число спутников:%d"};
constexpr Label kHomeBearing{L"返航航向：%.1f°", L"H2H: %.1f°", L"Курс обратного полета:%.1f°"};
constexpr Label kHomeDistance{L"返航距离：%d米", L"D2H: %dM", L"Расстояние обратного полета：%dm"};
constexpr Label kFlightTime{L"飞行时间：%02d:%02d:%02d", L"FLT: %02d:%02d:%02d", L"Время полета: %02d:%02d:%02d",
                            L"비행시간: %02d:%02d:%02d"};
constexpr Label kPdop{L"Pdop值：%.1f", L"Pdop: %.1f", L"Значение Pdop：%.1f"};
constexpr Label kAvionicsVoltage{L"主电源：%.2fV", L"AviV: %.2fV", L"Основной источник питания：%.2fV"};
constexpr Label kPropulsionVoltage{L"动力电源：%.1fV", L"MotV: %.1fV", L"Силовой источник питания：%.1fV"};
constexpr Label kThrottle{L"油门指令：%d%%", L"THR: %d%%", L"Команда дросселя: %d%%", L"스로틀: %d%%"};
constexpr Label kEngineSpeed{L"引擎转速：%d RPM", L"RPM: %d", L"Скорость вращения двигателя：%d"};
constexpr Label kWaypoint{L"飞行航点：%d", L"TWN: %d", L"Точка маршрута полета: %d", L"웨이포인트: %d"};
constexpr Label kDistanceToGo{L"预计路程：", L"ETD: ", L"Ожидаемый путь: ", L"추정거리: "};
constexpr Label kArrivalTime{L"预计到达时间：", L"ETA: ", L"Ожидаемое время прибытия: ", L"도착예정시간: "};

// This text and the next take the place of a flight phase; see AutopilotMode.
constexpr Label kFollowsAutomatically{L"自驾模式：自动", L"APS: RTT-A",
                                      L"Режим самостоятельного вождения: автоматический"};
constexpr Label kFollowsManually{L"自驾模式：手动", L"APS: RTT-M", L"Режим самостоятельного вождения: ручной"};
// Looked up by flight_phase, so an entry's place is its meaning: 0 is the ground test, 8 is
// flying, 9 is landing. Inserting an entry in the middle would rename all phases behind it.
constexpr Label kFlightPhases[] = {
    {L"自驾模式：地面测试", L"APS: GTST", L"Режим самостоятельного вождения: наземное испытание"},
    {L"自驾模式：飞前检查", L"APS: PLCH", L"Режим самостоятельного вождения: предполетная проверка"},
    {L"自驾模式：姿态辅助", L"APS: ATT", L"Режим самостоятельного вождения: помощь положения"},
    {L"自驾模式：悬停辅助", L"APS: HOR", L"Режим самостоятельного вождения: помощь зависания"},
    {L"自驾模式：离地", L"APS: LIFT", L"Режим самостоятельного вождения: отрыв от земли"},
    {L"自驾模式：爬升", L"APS: CLMB", L"Режим самостоятельного вождения: набор высот"},
    {L"自驾模式：加速", L"APS: ACCL", L"Режим самостоятельного вождения: ускорение"},
    {L"自驾模式：垂转平", L"APS: V2L",
     L"Режим самостоятельного вождения: переход с режима вертикального полета к горизонтальному режиму полета"},
    {L"自驾模式：飞行", L"APS: FLY", L"Режим самостоятельного вождения: полет"},
    {L"自驾模式：降落", L"APS: LAND", L"Режим самостоятельного вождения: посадка"},
    {L"自驾模式：减速", L"APS: DECL", L"Режим самостоятельного вождения: замедление скорости"},
    {L"自驾模式：平转垂", L"APS: L2V",
     L"Режим самостоятельного вождения: переход с режима горизонтального полета к вертикальному режиму полета"},
    {L"自驾模式：末端悬停", L"APS: FNHR", L"Режим самостоятельного вождения: концевое зависание"},
    {L"自驾模式：末端下降", L"APS: FNDC", L"Режим самостоятельного вождения: концевой спуск"},
    {L"自驾模式：迫降", L"APS: FRLD", L"Режим самостоятельного вождения: вынужденная посадка"},
    {L"自驾模式：AHRS迫降", L"APS: AHRS", L"Режим самостоятельного вождения: вынужденная посадка AHRS"},
    {L"自驾模式：半自动辅助", L"APS: SAST", L"Режим самостоятельного вождения: полуавтоматическая помощь"},
    {L"自驾模式：半自动垂转平", L"APS: SV2L",
     L"Режим самостоятельного вождения: полуавтоматический переход с режима вертикального полета к горизонтальному "
     L"режиму полета"},
    {L"自驾模式：半自动平转垂", L"APS: SL2V",
     L"Режим самостоятельного вождения: полуавтоматический переход с режима горизонтального полета к вертикальному "
     L"режиму полета"},
    {L"自驾模式：即时悬停", L"APS: AHOR", L"Режим самостоятельного вождения: немедленное зависание"},
    {L"自驾模式：自毁", L"APS: DSRC", L"Режим самостоятельного вождения: самоуничтожение"},
};

// The bars have a number for each language because the labels differ in length; Russian has the
// largest in all five.
constexpr Bar kDescentBar{Bitmap::RedBar, {.zh = 145, .en = 85, .ru = 205, .ko = 85}};
constexpr Bar kSatellitesBar{Bitmap::RedBar, {.zh = 80, .en = 80, .ru = 200, .ko = 80}};
constexpr Bar kAvionicsBar{Bitmap::RedBar, {.zh = 100, .en = 100, .ru = 250, .ko = 100}};
constexpr Bar kPropulsionBar{Bitmap::RedBar, {.zh = 110, .en = 110, .ru = 230, .ko = 110}};
constexpr Bar kEngineBar{Bitmap::RedBar, {.zh = 120, .en = 120, .ru = 240, .ko = 120}};

/// The last values that raise no warning. Floats like the readings, so that a reading on the limit equals it.
struct Limits {
    float min_avionics;
    float min_propulsion;
    // Infinite unless given, so a type without an upper limit raises no bar for a high voltage.
    float max_avionics = std::numeric_limits<float>::infinity();
    // With the default of 0 an engine at rest raises no bar.
    int min_rpm = 0;
};

// Indexed by aircraft_type, from 0 to 6. Type 1 alone has a minimum engine speed, and types 4 to 6
// have an upper limit for the avionics voltage.
constexpr Limits kLimitsByAircraftType[] = {
    {.min_avionics = 22.8F, .min_propulsion = 22.8F},
    {.min_avionics = 22.8F, .min_propulsion = 22.8F, .min_rpm = 1500},
    {.min_avionics = 11.5F, .min_propulsion = 44.4F},
    {.min_avionics = 14.8F, .min_propulsion = 44.4F},
    {.min_avionics = 22.2F, .min_propulsion = 44.4F, .max_avionics = 25.5F},
    {.min_avionics = 22.2F, .min_propulsion = 44.4F, .max_avionics = 25.5F},
    {.min_avionics = 30.0F, .min_propulsion = 88.8F, .max_avionics = 34.0F},
};
constexpr Limits kLimitsOfOtherTypes{.min_avionics = 22.2F, .min_propulsion = 22.2F};
// Five satellites raise no bar, four do.
constexpr int kMinSatellites = 5;

struct Layout {
    Font title_font;
    std::array<int, 5> columns;
    int route_y;  ///< In Russian the autopilot's mode needs its row to itself.
};

// The route shares the height 287 with the autopilot's mode here. The Russian layout moves it down
// by one row of 15, to 302.
constexpr Layout kUsualLayout{Font::HeiTi25, {100, 300, 510, 740, 1050}, 287};
constexpr Layout kRussianLayout{Font::Times25, {67, 367, 627, 857, 1167}, 302};

Row LocationRow(const Frame& frame) {
    const Speaker say = frame.Say();
    const FramePosRecord& pos = frame.pos;
    Row row =
        PositionRow(frame, kPosition, AircraftPosition(pos), say(kAltitude, pos.altitude_msl, pos.paired_altitude));
    // This cell is added for WGS84 alone, so the length of the row depends on the coordinate
    // system.
    if (frame.options.coordinate_system == OSDCoordinateSystem::WGS84) row.emplace_back(say(kRelativeHeight));
    return row;
}

Row SpeedRow(const Speaker& say, const FramePosRecord& pos, bool long_descent) {
    // Both speeds are kept because the wind is shown as their difference: 30 in the air and 25
    // over ground give 5.0, and a ground speed above the airspeed gives a negative number.
    const float air = Speed(pos.true_airspeed);
    const float ground = Speed(pos.ground_speed);
    // The vertical speed is stored in hundredths, so -250 is shown as -2.5. Its bar depends on the
    // caller's flag and not on this value.
    return {
        say(kAirSpeed, air, Speed(pos.paired_airspeed)),
        say(kGroundSpeed, ground),
        say(kWindSpeed, air - ground),
        {say(kVerticalSpeed, pos.vertical_speed / 100.0F), BarIf(long_descent, kDescentBar)},
    };
}

Row DirectionRow(const Speaker& say, const FramePosRecord& pos, bool masked) {
    const float heading = Bearing(Degrees(pos.heading));
    const float course = Course(pos);
    // Masking replaces the count before it is compared, so a masked panel shows 0 together with
    // the bar.
    const int satellites = masked ? 0 : pos.satellite_count;
    return {
        say(kHeading, heading),
        say(kCourse, course),
        say(kSideslip, course - heading),
        {say(kSatellites, satellites), BarIf(satellites < kMinSatellites, kSatellitesBar)},
    };
}

Row HomeRow(const Speaker& say, const FramePosRecord& pos, bool masked) {
    // The flight time is split from seconds: 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60
    // = 5, shown as 01:02:05. PDOP is stored in tenths, so 15 is shown as 1.5; the masked 0
    // becomes a float through the other branch and so fits the %.1f.
    return {
        say(kHomeBearing, Bearing(CoarseDegrees(pos.home_bearing))),
        say(kHomeDistance, pos.home_distance),
        say(kFlightTime, pos.flight_time / 3600, pos.flight_time / 60 % 60, pos.flight_time % 60),
        say(kPdop, masked ? 0 : pos.pdop / 10.0F),
    };
}

Row PowerRow(const Speaker& say, const FramePosRecord& pos) {
    // Checked before it serves as an index: type 7 and above take the limits of the other types.
    const bool known_type = pos.aircraft_type < std::size(kLimitsByAircraftType);
    const Limits& limits = known_type ? kLimitsByAircraftType[pos.aircraft_type] : kLimitsOfOtherTypes;
    // Stored in hundredths: 2280 gives 22.8, which equals the minimum of type 0 and raises no bar,
    // while 2279 does.
    const float avionics = pos.avionics_voltage / 100.0F;
    // Stored in fiftieths, unlike the voltage above: 2220 gives 44.4.
    const float propulsion = pos.propulsion_voltage / 50.0F;
    // Turns revolutions per second into revolutions per minute: 25 gives 1500, just enough for
    // type 1, and 24 gives 1440, which raises the bar.
    const int rpm = pos.engine_speed * 60;
    return {
        {say(kAvionicsVoltage, avionics),
         BarIf(avionics < limits.min_avionics || avionics > limits.max_avionics, kAvionicsBar)},
        {say(kPropulsionVoltage, propulsion), BarIf(propulsion < limits.min_propulsion, kPropulsionBar)},
        say(kThrottle, pos.throttle_command),
        {say(kEngineSpeed, rpm), BarIf(rpm < limits.min_rpm, kEngineBar)},
    };
}

// The modes 1 and 2 take precedence and hide the flight phase; with any other value, 0 included,
// the phase is shown.
Label AutopilotMode(const FramePosRecord& pos) {
    if (pos.rtt_mode == 1) return kFollowsAutomatically;
    if (pos.rtt_mode == 2) return kFollowsManually;
    return LabelFor(kFlightPhases, pos.flight_phase);
}

}  // namespace

void DrawAircraftPanel(DisplayList& list, const Frame& frame, bool long_descent) {
    const Speaker say = frame.Say();
    const FramePosRecord& pos = frame.pos;
    // The option for whole seconds also masks the satellite count and PDOP, which are then shown
    // as 0.
    const bool masked = frame.options.whole_seconds;
    const Rect area = kAircraftArea.In(frame);
    const Layout& layout = frame.IsRussian() ? kRussianLayout : kUsualLayout;
    // Refers to the array inside the layout without copying it, which works because both layouts
    // are constants that outlive the call.
    const std::span columns(layout.columns);

    PanelWriter panel(list, say.language, Font::Times15, {area.w + 100, area.h});
    panel.WriteTitle({area.x + 7, area.y - 1}, kTitle, layout.title_font);
    // The rows stand at fixed heights, 15 apart from 227 on. The area places only the title and
    // sizes the writer, so moving it leaves the rows where they are.
    panel.WritePositionRow(columns, 205, frame.options.coordinate_system, LocationRow(frame));
    panel.WriteRow(columns, 227, SpeedRow(say, pos, long_descent));
    panel.WriteRow(columns, 242, DirectionRow(say, pos, masked));
    panel.WriteRow(columns, 257, HomeRow(say, pos, masked));
    panel.WriteRow(columns, 272, PowerRow(say, pos));
    panel.WriteRow(columns, 287, {say(AutopilotMode(pos))});
    // Skips the first column, which the mode occupies when both share a row: the waypoint starts
    // at 300, or at 367 in Russian.
    panel.WriteRow(columns.subspan(1), layout.route_y,
                   {say(kWaypoint, pos.waypoint_number), say(kDistanceToGo), say(kArrivalTime)});
}

}  // namespace ZEL::OSD

/*
 * Adds two blocks of text to the display list: three lines of coordinates and a column of status
 * rows. Each entry point takes the values from the frame's record, formats them through a
 * `Speaker` in the frame's language, and hands the finished rows to a `PanelWriter` built on the
 * list. The helpers return text or column positions and leave the list alone. Nothing is kept from
 * one picture to the next.
 */
#include <array>

#include "osd/zel_osd_panel_writer.h"
#include "osd/zel_osd_panels.h"
#include "osd/zel_osd_readings.h"

namespace ZEL::OSD {
namespace {

/// By coordinate system.
constexpr Label kTitles[] = {
    {L"WGS-84 大地坐标系: ", L"WGS84 Geodetic: ", L"WGS84 Земля: ", L"WGS-84"},
    {L"CGCS2000 大地坐标系: ", L"CGCS2000 Geodetic: ", L"CGCS2000 Земля: ", L"CGCS2000 Geodetic"},
    {L"CGCS2000 高斯投影坐标系: ", L"CGCS2000 Gauss: ", L"CGCS2000 Гаусс: ", L"CGCS2000 Gauss "},
    kUtmHeading,
    kMgrsHeading,
};
constexpr Label kAircraft{L"本机位置: ", L"ACFT: ", L"Местоположение машины: ", L"기체 위치: "};
constexpr Label kTarget{L"目标位置: ", L"TGT: ", L"Местоположение цели: ", L"목표물 위치: "};
constexpr Label kHeight{L"海拔: %d米", L"HMSL: %dm", L"Высота над уровнем моря: %dm", L"해발고도: %dm"};
constexpr int kSecondsPrecision = 3;

// From each item of a position's line to the next.
constexpr Pixels kAfterName{.zh = 120, .en = 80, .ru = 340, .ko = 340};
// The first value is followed by this step or by `kAfterNorthing`, and the second by
// `kAfterLongitude` or `kAfterEasting`; `PositionColumns` picks the pair that suits the coordinate
// system.
constexpr Pixels kAfterLatitude{.zh = 190, .en = 205, .ru = 215, .ko = 215};
constexpr Pixels kAfterLongitude{.zh = 205, .en = 210, .ru = 225, .ko = 225};
constexpr Pixels kAfterNorthing{.zh = 230, .en = 230, .ru = 260, .ko = 230};
constexpr Pixels kAfterEasting{.zh = 230, .en = 230, .ru = 230, .ko = 230};

constexpr Label kTargetDistance{L"目标距离: %d米", L"TGTD: %dm", L"Дальность до цели: %dm", L"목표 거리: %dm"};
constexpr Label kTvFieldOfView{L"可见光视场: %.1f°", L"TV FOV: %.1f°", L"Поле зрения видимого света: %.1f°",
                               L"실화상 FOV: %.1f°"};
constexpr Label kTilt{L"吊舱俯仰角: %.3f°", L"Tilt: %.3f°", L"Угол тангажа гондолы:  %.3f°"};
constexpr Label kGroundSpeed{L"地速: %.1f千米 / 小时", L"GS: %.1fkm/h", L"Путевая скорость: %.1fkm/h"};
constexpr Label kCourse{L"速度航向: %.1f°", L"V-Dir: %.1f°", L"Скоростной курс: %.1f°"};
constexpr Label kHomeKilometres{L"返航距离: %.2f千米", L"D2H: %.2fKM", L"Расстояние обратного полета: %.2fKM"};
constexpr Label kHomeMetres{L"返航距离: %d米", L"D2H: %dM", L"Расстояние обратного полета: %dm"};
constexpr Label kHeading{L"相对基站方位: %.1f°", L"Heading: %.1f°", L"Относительный пеленг базовой станции: %.1f°",
                         L"상대기지국위치: %.1f°"};
// Measured from the row's left edge, not from the end of the field of view's text, so a longer
// label needs a larger indent.
constexpr Pixels kZoomIndent{.zh = 155, .en = 165, .ru = 300, .ko = 155};
constexpr int kStatusRowHeight = 50;

/// Unlike the full display, the latitude comes first.
Row PositionLine(const Frame& frame, const Label& name, const RawPosition& position) {
    const Speaker say = frame.Say();
    // Converted once for the chosen system, so each case below reads the same result: `x` and `y`
    // hold degrees for the geodetic systems, and `grid` is the text for UTC-independent grid
    // references.
    const ShownPosition shown = ConvertPosition(position, frame.options.coordinate_system);
    const auto dms = [&](double degrees, Axis axis) {
        return FormatDms(degrees, axis, kSecondsPrecision, frame.options.whole_seconds);
    };

    // There is no default case: a value outside the enumeration drops through to the last return,
    // which leaves just the name on the line.
    switch (frame.options.coordinate_system) {
        case OSDCoordinateSystem::WGS84:
        case OSDCoordinateSystem::CGCS2000:
            return {say(name), dms(shown.y, Axis::Latitude), dms(shown.x, Axis::Longitude), say(kHeight, shown.height)};
        case OSDCoordinateSystem::GaussKrueger: {
            const auto [x, y, height] = FormatGaussKrueger(say, shown);
            return {say(name), x, y, height};
        }
        case OSDCoordinateSystem::UTM:
        case OSDCoordinateSystem::MGRS:
            // A grid reference is one piece of text, so the row has two cells, and the height is
            // not shown.
            return {say(name), shown.grid};
    }
    return {say(name)};
}

// Each column builds on the one before, so widening one step shifts those to its right. With
// `left` 10 in English, the geodetic systems give 10, 90, 295 and 505, and Gauss-Krueger gives 10,
// 90, 320 and 550. The grid systems take the geodetic steps, but their rows end at the second
// column.
std::array<int, 4> PositionColumns(int left, const OSDOptions& options) {
    const bool projected = options.coordinate_system == OSDCoordinateSystem::GaussKrueger;
    const int first = left + kAfterName.In(options.language);
    const int second = first + (projected ? kAfterNorthing : kAfterLatitude).In(options.language);
    const int third = second + (projected ? kAfterEasting : kAfterLongitude).In(options.language);
    return {left, first, second, third};
}

// The switch comes at exactly 1000: 999 reads "D2H: 999M" and 1500 reads "D2H: 1.50KM". One label
// takes an integer and the other a float, so label and argument have to change together.
std::wstring HomeDistance(const Speaker& say, uint32_t metres) {
    return metres >= 1000 ? say(kHomeKilometres, metres / 1000.0F) : say(kHomeMetres, metres);
}

std::wstring DateAndTime(const FramePosRecord& pos) {
    const LocalTime time = ToLocalTime(pos);
    return FormatWide(L"%04d.%02d.%02d  %02d:%02d:%02d", time.year, time.month, time.day, time.hour, time.minute,
                      time.second);
}

}  // namespace

void DrawCompactCoordinates(DisplayList& list, const Frame& frame) {
    const Speaker say = frame.Say();
    const Rect area = kCompactCoordinatesArea.In(frame);
    // Just the horizontal positions follow the area; the rows' heights below are fixed, so moving
    // the area down does not move the text.
    const std::array columns = PositionColumns(area.x + 10, frame.options);

    PanelWriter panel(list, say.language, Font::YaHei25, {area.w + 100, area.h});
    // The enumeration's number is the index, so `kTitles` has to keep the order of
    // `OSDCoordinateSystem`.
    panel.WriteRow(columns, 95, {say(LabelFor(kTitles, static_cast<size_t>(frame.options.coordinate_system)))});
    panel.WriteRow(columns, 125, PositionLine(frame, kAircraft, AircraftPosition(frame.pos)));
    panel.WriteRow(columns, 155, PositionLine(frame, kTarget, TargetPosition(frame.pos)));
}

void DrawCompactStatusLine(DisplayList& list, const Frame& frame) {
    const Speaker say = frame.Say();
    const FramePosRecord& pos = frame.pos;
    // From top to bottom. The speed is turned from metres a second into kilometres an hour: 10 /
    // 1000 * 3600 gives 36. The zoom is a second cell beside the field of view, and the only one
    // to use the second column.
    Row rows[] = {
        {say(kTargetDistance, pos.slant_range)},
        {say(kTvFieldOfView, Degrees(pos.horizontal_fov)), say(kZoomSuffix, Zoom(pos))},
        {say(kTilt, Degrees(pos.gimbal_frame_tilt))},
        {say(kGroundSpeed, Speed(pos.ground_speed) / 1000 * 3600)},
        {say(kCourse, Course(pos))},
        {HomeDistance(say, pos.home_distance)},
        {say(kHeading, Bearing(Degrees(pos.heading)))},
        {DateAndTime(pos)},
    };

    const Rect area = kCompactStatusArea.In(frame);
    const std::array columns{area.x + 10, area.x + 10 + kZoomIndent.In(say.language)};
    PanelWriter panel(list, say.language, Font::Times20, {area.w, area.h});
    int y = area.y;
    // The rows are moved out as they are written, so the array is spent after this loop. Eight
    // rows at 50 pixels put the last one 350 below the area's top.
    for (Row& row : rows) {
        panel.WriteRow(columns, y, std::move(row));
        y += kStatusRowHeight;
    }
}

}  // namespace ZEL::OSD

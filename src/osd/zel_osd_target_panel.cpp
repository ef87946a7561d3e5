/*
 * Writes the target panel row by row through one `PanelWriter`: title, laser position, target
 * position, ranges, then course and speed. Cells are formatted in the operator's language first
 * and then placed at the column offsets for that language. The laser cells depend on metadata that
 * may be absent; their captions then stay on the panel without values.
 */
#include <array>
#include <string_view>

#include "osd/zel_osd_panel_writer.h"
#include "osd/zel_osd_panels.h"
#include "osd/zel_osd_readings.h"

namespace ZEL::OSD {
namespace {

// Texts are listed in the order Chinese, English, Russian, Korean, and some labels below end
// sooner. All the texts of one label receive the same arguments, so a changed text must keep the
// number, types and order of its placeholders.
constexpr Label kTitle{L"目标信息", L"TGT", L"Информация о цели", L"목표물 정보"};

constexpr Label kLaserHeading{L"激光测距坐标", L"LRF Geodetic", L"Лазерные дальномерные координаты", L"LRF 좌표"};
constexpr Label kLaserLongitude{L"经度：%ls %.8lf°", L"Lon: %ls %.8lf°", L"Долгота：%ls %.8lf°°", L"경도：%ls %.8lf°"};
constexpr Label kLaserLatitude{L"纬度：%ls %.8lf°", L"Lat: %ls %.8lf°", L"Широта：%ls %.8lf°", L"위도：%ls %.8lf°"};
// Serves both the laser spot's height and the target's own height, so a change of wording or unit
// shows in two rows.
constexpr Label kSeaLevelHeight{L"海拔：%dm", L"HMSL: %dm", L"Высота над уровнем моря：%dm", L"해발고도：%dm"};

constexpr PositionLabels kPosition{
    .headings = {{L"WGS-84 大地", L"WGS Geodetic", L"WGS-84 земля", L"WGS Geodetic"},
                 {L"CGCS2000 大地", L"CGCS2000 Geodetic", L"CGCS2000 земля", L"CGCS2000 Geodetic"},
                 {L"CGCS2000 高斯", L"CGCS2000 Gauss", L"CGCS2000 Гаусс", L"CGCS2000 Gauss"},
                 kUtmHeading,
                 kMgrsHeading},
    .longitude = {L"经度：%ls %.8lf°", L"Lon: %ls %.8lf°", L"Долгота：%ls %.8lf°", L"경도：%ls %.8lf°"},
    .latitude = {L"纬度：%ls %.8lf°", L"Lat: %ls %.8lf°", L"Широта: %ls %.8lf°", L"위도: %ls %.8lf°"},
    .longitude_dms = {L"经度：%ls", L"Lon: %ls", L"Долгота：%ls", L"경도：%ls"},
    .latitude_dms = {L"纬度：%ls", L"Lat: %ls", L"Широта：%ls", L"위도：%ls"},
    .converted_height = {L"高度：%dm", L"Hgt: %dm", L"Высота:%dm", L"높은：%dm"},
};

constexpr Label kSlantRange{L"估距: %d米", L"SLR：%dm", L"Дальность оценки：%dm", L"직선거리：%dm"};
constexpr Label kGroundRange{L"地面距离：%d米", L"GDR: %dm", L"Наземная дальность: %dm", L"지상거리: %dm"};
constexpr Label kCourse{L"目标航向：%.1f°", L"TMD: %.1f°", L"Курс цели: %.1f°", L"이동방향: %.1f°"};
constexpr Label kSpeed{L"目标速度：%.1f千米/小时", L"TMS: %.1fkm/h", L"Скорость цели: %.1fkm/h", L"이동속도: %.1fkm/h"};

constexpr Label kLaserRange{L"激光测距：%ls", L"LRF SLR: %ls", L"Лазерное дальномерное измерение: %ls",
                            L"LRF 직선거리: %ls"};
constexpr Label kLaserInvalid{L"无效", L"INVALID", L"Недейст."};
constexpr Label kLaserDistance{L"%u 米", L"%u m"};
constexpr Label kLaserOverrange{L"超量程", L"Overrange", L"За диапазон измерения"};
constexpr Label kLaserClosed{L"关闭", L"Close", L"Закрытие"};
// The one value of `lrf_range_valid` that lets the measured distance be shown. Any other value
// counts as over range.
constexpr uint32_t kLaserWithinRange = 255;

constexpr std::array kUsualColumns{100, 300, 510, 740};
// Russian texts are longer, so its first three columns are 300, 260 and 250 pixels wide where the
// usual ones have 200, 210 and 230.
constexpr std::array kRussianColumns{67, 367, 627, 877};

/// A label up to where its first value would stand.
std::wstring Caption(const Speaker& say, const Label& label) {
    const std::wstring_view text = label.In(say.language);
    // "Lat: %ls %.8lf°" is cut to "Lat: ". A label without a placeholder comes back whole, since
    // `find` then yields `npos` and `substr` takes all there is.
    return std::wstring(text.substr(0, text.find(L'%')));
}

/// Always in WGS-84, whatever the operator's coordinate system.
Row LaserRow(const Speaker& say, const MetaDataBasicRecord* meta) {
    // Without metadata the row keeps its heading and captions, so the panel's layout does not
    // change when the laser data comes or goes.
    if (!meta) {
        return {say(kLaserHeading), Caption(say, kLaserLongitude), Caption(say, kLaserLatitude),
                Caption(say, kSeaLevelHeight)};
    }
    const ShownPosition spot = ConvertPosition(
        {meta->lrf_target_latitude, meta->lrf_target_longitude, meta->lrf_target_height}, OSDCoordinateSystem::WGS84);
    return {
        say(kLaserHeading),
        FormatDecimal(say, kLaserLongitude, spot.x, Axis::Longitude),
        FormatDecimal(say, kLaserLatitude, spot.y, Axis::Latitude),
        say(kSeaLevelHeight, spot.height),
    };
}

std::wstring LaserState(const Speaker& say, const MetaDataBasicRecord* meta) {
    // An empty state leaves the laser range cell with its caption alone.
    if (!meta) return {};
    const Label& measuring = meta->lrf_range_valid == kLaserWithinRange ? kLaserDistance : kLaserOverrange;
    // Indexed by the laser's state: 0 is invalid, 1 and 2 are measuring, 3 is closed. The validity
    // value matters in the two measuring states only.
    const Label by_state[] = {kLaserInvalid, measuring, measuring, kLaserClosed};
    // The distance is passed whatever the state, but only `kLaserDistance` has a place for it.
    // State 1 with a valid 1200 reads "1200 m" in English.
    return say(LabelFor(by_state, meta->lrf_state), meta->lrf_distance);
}

}  // namespace

void DrawTargetPanel(DisplayList& list, const Frame& frame) {
    const Speaker say = frame.Say();
    const FramePosRecord& pos = frame.pos;
    const Rect area = kTargetArea.In(frame);
    // Both column sets must have the same number of entries: arrays of different sizes are
    // different types, and this choice would not compile.
    const auto& columns = frame.IsRussian() ? kRussianColumns : kUsualColumns;

    PanelWriter panel(list, say.language, Font::Times15, {area.w + 100, area.h + 100});
    panel.WriteTitle({columns[0], area.y - 1}, kTitle, frame.IsRussian() ? Font::Times25 : Font::HeiTi25);
    panel.WriteRow(columns, 32, LaserRow(say, frame.meta));
    // Unlike the laser row, this one follows the operator's coordinate system. The sea-level
    // height is handed over as finished text.
    panel.WritePositionRow(columns, 54, frame.options.coordinate_system,
                           PositionRow(frame, kPosition, TargetPosition(pos), say(kSeaLevelHeight, pos.target_height)));
    // The laser cell is formatted twice: `LaserState` makes the inner text, which then fills the
    // `%ls` of its label.
    panel.WriteRow(columns, 69,
                   {say(kSlantRange, pos.slant_range), say(kGroundRange, GroundRange(pos)),
                    say(kLaserRange, LaserState(say, frame.meta))});
    // The course is sent in 0.01 rad and may be negative: -157 is about -90 degrees and shows as
    // 270.0. The speed is sent in 0.01 m/s, so 1000 is 10 m/s and shows as 36.0 km/h.
    panel.WriteRow(
        columns, 91,
        {say(kCourse, Bearing(CoarseDegrees(pos.target_course))), say(kSpeed, pos.target_speed / 100.0F * 3.6F)});
}

}  // namespace ZEL::OSD

/*
 * Writes the gimbal's panel: a title and twelve rows of settings and readings taken from the
 * position record. Codes in the record are turned into labels by tables or small choosing
 * functions, the labels into text by the `Speaker`, and the rows go to a `PanelWriter` one below
 * the other. Some cells also carry a coloured bar, whose condition is worked out beside the text
 * so that the two agree.
 */
#include <array>

#include "osd/zel_osd_panel_writer.h"
#include "osd/zel_osd_panels.h"
#include "osd/zel_osd_readings.h"

namespace ZEL::OSD {
namespace {

// The two texts of a setting that is on or off. Only the value 1 counts as on; any other reads as
// off.
struct Switch {
    Label on;
    Label off;

    constexpr const Label& For(uint8_t flag) const { return flag == 1 ? on : off; }
};

constexpr Label kTitle{L"吊舱信息", L"GIMBAL", L"Информация о гондоле", L"짐벌 정보"};
constexpr Label kVersion{L"软件版本：PX410 %d.%d.%d", L"VER: PX410 %d.%d.%d", L"Версия ПО: PX410 %d.%d.%d",
                         L"버전: PX410 %d.%d.%d"};
constexpr Label kVoltage{L"电压：%.1fV", L"Power: %.1fV", L"Напряжение: %.1fV", L"전압: %.1fV"};
constexpr Label kTvFieldOfView{L"可见光视场：%.1f°", L"TV FOV: %.1f°", L"Поле зрения видимого света: %.1f°",
                               L"실화상 FOV: %.1f°"};
constexpr Label kIrFieldOfView{L"热成像视场：%.1f°", L"IR FOV: %.1f°", L"Поле зрения тепловидения: %.1f°",
                               L"열화상 FOV: %.1f°"};
constexpr Label kAzimuth{L"姿态航向角：%.3f°", L"AZ: %.3f°", L"Курсовой угол положения: %.3f°", L"자세방위각: %.3f°"};
constexpr Label kPitch{L"姿态俯仰角：%.3f°", L"PI: %.3f°", L"Угол тангажа положения: %.3f°", L"자세피치각: %.3f°"};
constexpr Label kPan{L"框架航向角：%.3f°", L"Pan: %.3f°", L"Курсовой угол рамы: %.3f°", L"Pan: %.3f°"};
constexpr Label kTilt{L"框架俯仰角：%.3f°", L"Tilt: %.3f°", L"Угол тангажа гондолы:  %.3f°", L"Tilt: %.3f°"};
constexpr Label kStabilisation{L"电子稳像：关", L"ES: OFF", L"Электронная стабилизация изображения: выкл."};
constexpr Label kMovingTargets{L"运动目标指示：关", L"MTI: OFF", L"Индикация цели движения: выкл."};
constexpr Label kSnapshots{L"快照：%d", L"Snapshot: %d", L"Моментальный снимок:%d"};

constexpr Switch kDemAssist{
    .on = {L"高程数据辅助：开", L"DEM: ON", L"Помощь данных о высоте: вкл."},
    .off = {L"高程数据辅助：关", L"DEM: OFF", L"Помощь данных о высоте: выкл."},
};
constexpr Switch kRecording{
    .on = {L"录像：开", L"REC: ON", L"Видео: вкл."},
    .off = {L"录像：关", L"REC: OFF", L"Видео: выкл."},
};
constexpr Switch kAiAssist{
    .on = {L"AI跟踪辅助：开", L"AI-R: ON", L"Помощь сопровождения AI: вкл."},
    .off = {L"AI跟踪辅助: 关", L"AI-R: OFF", L"Помощь сопровождения AI: выкл."},
};
constexpr Switch kImageFusion{
    .on = {L"融合显示模式：开", L"IM: ON", L"Режим отображения слияния: вкл.", L"실/열화상 합성: ON"},
    .off = {L"融合显示模式：关", L"IM: OFF", L"Режим отображения слияния: выкл.", L"실/열화상 합성: OFF"},
};

// By the code in the record.
constexpr Label kFollowModes[] = {
    {L"实时跟飞：关", L"RTT: OFF", L"Следующий полет в режиме реального времени: выкл."},
    {L"实时跟飞：自动", L"RTT: Auto", L"Следующий полет в режиме реального времени: автомат"},
    {L"实时跟飞：手动", L"RTT: Manual", L"Следующий полет в режиме реального времени: ручной"},
};
constexpr Label kRollCorrections[] = {
    {L"横滚校正：关", L"RC:  OFF", L"Коррекция переворота: выкл."},
    {L"横滚校正：开", L"RC:  ON", L"Коррекция переворота: вкл."},
    {L"横滚校正：南", L"RC:  North", L"Коррекция переворота: юг"},
};
// The position in the table is the code in the record, so entries must not be reordered, and a new
// one belongs at the number it is sent with.
constexpr Label kZoneSearches[] = {
    {L"区域搜索：关", L"ZS: OFF", L"Поиск зоны: выкл."},
    {L"区域搜索：搜寻任务", L"ZS: SCH", L"Поиск зоны: поисковое задание"},
    {L"区域搜索：临时观察任务", L"ZS: TPO", L"Поиск зоны: временное наблюдательное задание"},
    {L"区域搜索：持续观察任务", L"ZS: CTO", L"Поиск зоны: задание постоянного наблюдения"},
    {L"区域搜索：跟踪任务", L"ZS: TRK", L"Поиск зоны: задание сопровождения"},
    {L"区域搜索：闲置任务", L"ZS: IDL", L"Поиск зоны: задание незанятости"},
};
constexpr Label kIrPalettes[] = {
    {L"热成像模式：白热", L"IR Mode: W/B", L"Режим тепловидения: 'Горячее белым'"},
    {L"热成像模式：黑热", L"IR Mode: B/W", L"Режим тепловидения: 'Горячее черным'"},
    {L"热成像模式：伪彩1", L"IR Mode: P-C1", L"Режим тепловидения: Цветная палитра 1", L"IR Mode: 의색1"},
    {L"热成像模式：伪彩2", L"IR Mode: P-C2", L"Режим тепловидения: Цветная палитра 2", L"IR Mode: 의색2"},
    {L"热成像模式：伪彩3", L"IR Mode: P-C3", L"Режим тепловидения: Цветная палитра 3", L"IR Mode: 의색3"},
    {L"热成像模式：伪彩4", L"IR Mode: P-C4", L"Режим тепловидения: Цветная палитра 4", L"IR Mode: 의색4"},
    {L"热成像模式：伪彩5", L"IR Mode: P-C5", L"Режим тепловидения: Цветная палитра 5", L"IR Mode: 의색5"},
    {L"热成像模式：伪彩6", L"IR Mode: P-C6", L"Режим тепловидения: Цветная палитра 6", L"IR Mode: 의색6"},
};
// Shown only when the gimbal is ready, is not tracking, and its servo state has no label of its
// own; see `ControlMode`.
constexpr Label kControlModes[] = {
    {L"控制模式：速率模式", L"CTL Mode: Rate", L"Режим управления: режим скорости"},
    {L"控制模式：巡线", L"CTL Mode: Line", L"Режим управления: обход линии"},
    {L"控制模式：定点随动", L"CTL Mode: Point", L"Режим управления: следящее движение с фиксированной точкой"},
    {L"控制模式：位置半自主", L"CTL Mode: GPS", L"Режим управления: полуавтономность местоположения"},
    {L"控制模式：框架锁定", L"CTL Mode: F-Lock", L"Режим управления: блокировка рамы"},
    {L"控制模式：速率半自主", L"CTL Mode: A-Rate", L"Режим управления: полуавтономность скорости"},
};

// The servo state that the first entry of `kServoStates` stands for, so states 2 to 6 have labels
// there.
constexpr uint8_t kFirstServoState = 2;
constexpr Label kServoStates[] = {
    {L"控制模式：关伺服", L"CTL Mode: Sleep", L"Режим управления: выключение сервопривода"},
    {L"控制模式：锁定", L"CTL Mode: Lock", L"Режим управления: блокировка"},
    {L"控制模式：零位调整", L"CTL Mode: ZeroAdj", L"Режим управления: регулировка нулевого положения"},
    {L"控制模式：航向扫描", L"CTL Mode: Scan", L"Режим управления: сканирование курса"},
    {L"控制模式：框架角", L"CTL Mode: FrmMode", L"Режим управления: угол рамы"},
};
constexpr Label kInitialising{L"控制模式：初始化", L"CTL: INIT", L"Режим управления: инициализация"};
constexpr Label kTracking{L"控制模式：跟踪", L"CTL Mode: TRA", L"Режим управления: сопровождение"};

constexpr Label kCardInUse{L"存储卡：正常", L"SD: Norm", L"Карта памяти: нормальная", L"SD: 정상"};
// The capacity is passed to whichever card label is chosen, as a single `double`. A new label may
// have one floating-point placeholder for it, and no other kind.
constexpr Label kCardReady{L"存储卡：正常/%.1lfG", L"SD: Norm/%.1lfG", L"Карта памяти: нормальная/%.1lfG",
                           L"SD: 정상/%.1lfG"};
constexpr Label kCardMissing{L"存储卡：无", L"SD: NON", L"Карта памяти: нет"};
constexpr Label kCardError{L"存储卡：错误/%lfG", L"SD: ER/%lfG", L"Карта памяти: ошибка/%lfG", L"SD: 오류/%lfG"};
constexpr Label kCardUnmounted{L"存储卡：未挂载", L"SD: UM", L"Карта памяти: не смонтирована", L"SD: 언마운트"};

constexpr Bar kFollowBar{Bitmap::OliveBar, {.zh = 110, .en = 110, .ru = 380, .ko = 110}};
constexpr Bar kStorageBar{Bitmap::RedBar, {.zh = 110, .en = 110, .ru = 230, .ko = 110}};

// The columns after the first are absolute canvas positions. They do not move with the panel's
// area, as the first column does.
constexpr Pixels kSecondColumn{.zh = 1725, .en = 1725, .ru = 1600, .ko = 1725};
constexpr Pixels kZoomColumn{.zh = 1630, .en = 1630, .ru = 1425, .ko = 1630};
constexpr Pixels kIrColumn{.zh = 1725, .en = 1727, .ru = 1600, .ko = 1725};
/// The characters that the first column has room for in the panel's font. One Russian control mode has more.
constexpr size_t kFirstColumnLength = 54;
// The rows start at a fixed height too, while the title stands at the area's top; moving the area
// down alone would bring the title closer to the rows.
constexpr int kFirstRow = 760;
constexpr int kRowHeight = 20;

/// The records carry no field of view for the thermal camera.
constexpr float kIrDegrees = 12.4F;

// Unscoped, so that the record's plain number can be compared with these values and switched on
// without a cast.
enum CardStatus : uint8_t { kNormal = 0, kMissing = 1, kError = 2, kErrorUnlessRecording = 3, kUnmounted = 4 };

/// For a setting whose every unknown code means off, the table's first label.
Label OffOr(std::span<const Label> table, uint8_t code) {
    // Code 1 in a table of three gives its second label, and code 7 gives the first. The table
    // must not be empty, as entry 0 is read without a check.
    return table[code < table.size() ? code : 0];
}

// The order of the checks is the order of importance: initialising hides everything else, tracking
// hides the servo's state, and the control mode comes last.
Label ControlMode(const FramePosRecord& pos) {
    if (pos.gimbal_ready == 0) return kInitialising;
    if (pos.tracking_state != 2) return kTracking;
    // Kept in eight bits on purpose of the test below: states 0 and 1 wrap round to 254 and 255,
    // which are past the table's end just like states from 7 up, so one comparison sends them all
    // to the control mode. State 3 gives 1, "Lock".
    const uint8_t servo = pos.gimbal_servo_state - kFirstServoState;
    return servo < std::size(kServoStates) ? kServoStates[servo] : LabelFor(kControlModes, pos.gimbal_control_mode);
}

Cell ControlCell(const Speaker& say, const FramePosRecord& pos) {
    Cell cell = say(ControlMode(pos));
    // The long Russian mode has 58 characters against a room of 54, so this one cell gets the
    // smaller font and the rest of the panel keeps its own.
    if (cell.text.size() > kFirstColumnLength) cell.font = Font::Times14;
    return cell;
}

// An unknown status gives an empty label, so the cell claims nothing about the card.
Label MemoryCard(const FramePosRecord& pos) {
    switch (pos.sd_status) {
        case kNormal:
            // The capacity is shown only while the card is idle; during a recording the label has
            // no number.
            return pos.recording == 1 ? kCardInUse : kCardReady;
        case kMissing:
            return kCardMissing;
        case kError:
            return kCardError;
        case kErrorUnlessRecording:
            // The recording flag is the index here: 0 picks the error and 1 the card in use. The
            // label is returned by value, so it does not depend on the temporary array.
            return LabelFor(std::array{kCardError, kCardInUse}, pos.recording);
        case kUnmounted:
            return kCardUnmounted;
        default:
            return {};
    }
}

Row StorageRow(const Speaker& say, const FramePosRecord& pos) {
    // A flag of 1 is not enough: with a missing card or an error the row says that recording is
    // off, and gets the red bar for it. Status 3 is not ruled out, because a recording in progress
    // is what makes that status count as normal.
    const bool recording = pos.recording == 1 && pos.sd_status != kMissing && pos.sd_status != kError;
    // The capacity is in tenths, so 320 is shown as 32.0. Dividing by a `double` also gives the
    // type that the labels' `%lf` expects.
    return {
        {say(MemoryCard(pos), pos.sd_capacity / 10.0), BarIf(pos.sd_status != kNormal, kStorageBar)},
        {say(kRecording.For(recording)), BarIf(!recording, kStorageBar)},
    };
}

std::wstring DateAndTime(const FramePosRecord& pos) {
    const LocalTime time = ToLocalTime(pos);
    // The plus flag writes the sign for positive offsets as well, as in "UTC+8".
    return FormatWide(L"UTC%+d   %04d.%02d.%02d               %02d:%02d:%02d", pos.utc_offset_hours, time.year,
                      time.month, time.day, time.hour, time.minute, time.second);
}

}  // namespace

void DrawGimbalPanel(DisplayList& list, const Frame& frame) {
    const Speaker say = frame.Say();
    const FramePosRecord& pos = frame.pos;
    const Rect area = kGimbalArea.In(frame);
    const int left = area.x + 10;
    // The same codes that have a label other than off in `kFollowModes`. An unknown code reads as
    // off and gets no bar.
    const bool following = pos.rtt_mode == 1 || pos.rtt_mode == 2;
    // Three parts packed into one decimal number: 123 is shown as 1.2.3. The last two have one
    // digit each and the first takes the rest, so 1234 is 12.3.4.
    const int version = pos.gimbal_version;

    // From top to bottom. The number of cells in a row decides which set of columns it is written
    // to. The voltage comes in fiftieths, so 1200 is shown as 24.0V.
    Row rows[] = {
        {say(kVersion, version / 100, version / 10 % 10, version % 10), say(kVoltage, pos.gimbal_voltage / 50.0F)},
        {say(kTvFieldOfView, Degrees(pos.horizontal_fov)), say(kZoomSuffix, Zoom(pos)),
         say(kIrFieldOfView, kIrDegrees)},
        {say(kAzimuth, Bearing(Degrees(pos.gimbal_attitude_azimuth))), say(kPitch, Degrees(pos.gimbal_attitude_pitch))},
        {say(kPan, Bearing(Degrees(pos.gimbal_frame_pan))), say(kTilt, Degrees(pos.gimbal_frame_tilt))},
        {ControlCell(say, pos), say(kStabilisation)},
        {{say(OffOr(kFollowModes, pos.rtt_mode)), BarIf(following, kFollowBar)}, say(kDemAssist.For(pos.dem_assist))},
        {say(OffOr(kRollCorrections, pos.roll_correction_mode)), say(LabelFor(kZoneSearches, pos.zone_search))},
        StorageRow(say, pos),
        {say(kMovingTargets), say(kAiAssist.For(pos.ai_track_assist))},
        {say(kSnapshots, pos.snapshot_count)},
        {say(LabelFor(kIrPalettes, pos.ir_palette)), say(kImageFusion.For(pos.image_fusion))},
        {DateAndTime(pos)},
    };
    const std::array two_columns{left, kSecondColumn.In(say.language)};
    // For the row with the fields of view, where the zoom stands between the two cameras.
    const std::array three_columns{left, kZoomColumn.In(say.language), kIrColumn.In(say.language)};

    PanelWriter panel(list, say.language, Font::Times15, {area.w + 20, area.h + 20});
    panel.WriteTitle({left, area.y}, kTitle, Font::Times25);
    int y = kFirstRow;
    for (Row& row : rows) {
        // Chosen before the row is moved away, since its size is needed. Rows of one or two cells
        // share the same columns; a single cell just leaves the second one unused.
        const auto columns = row.size() == 3 ? std::span<const int>(three_columns) : two_columns;
        panel.WriteRow(columns, y, std::move(row));
        // Twelve rows at 20 pixels run from 760 to 980, so there is room for few more before the
        // canvas ends at 1080.
        y += kRowHeight;
    }
}

}  // namespace ZEL::OSD

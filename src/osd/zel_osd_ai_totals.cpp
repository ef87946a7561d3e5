/*
 * Draws one row with the total number of AI detections, followed by a count for each class that
 * has a label.
 */
#include <algorithm>
#include <array>

#include "osd/zel_osd_panel_writer.h"
#include "osd/zel_osd_panels.h"

namespace ZEL::OSD {
namespace {

constexpr Label kTotal{L"AI检测总数：: %d", L"Total AI detection: %d", L"Общее количество тестов AI: %d",
                       L"총 AI 검사: %d"};
// The index is the detection class: 0 counts persons, 3 fires.
constexpr Label kByClass[] = {
    {L"人: %d", L"person: %d", L"Человек: %d", L"사람들: %d"},
    {L"车：%d", L"auto: %d", L"телега: %d", L"자동차: %.d"},
    {L"船：%d", L"boat: %d", L"лодка: %d", L"보트: %d"},
    {L"火：%d", L"fire: %d", L"Пожар: %d", L"화재: %d"},
};

// One column for the total and one for each of the four classes.
constexpr std::array kUsualColumns{100, 300, 510, 740, 970};
constexpr std::array kRussianColumns{67, 367, 627, 857, 1087};

}  // namespace

void DrawAiTotals(DisplayList& list, const Frame& frame) {
    const Speaker say = frame.Say();
    const std::span detections = frame.Detections();

    // The total comes from the metadata, which is read only when there are detections. The classes
    // are counted from the list, so a class of 4 or above gets no cell.
    Row row{say(kTotal, detections.empty() ? 0 : frame.meta->detection_count)};
    for (int type = 0; type < std::ssize(kByClass); ++type) {
        const auto is_of_type = [&](const DetectionEntry& entry) { return entry.detection_class == type; };
        row.emplace_back(say(kByClass[type], static_cast<int>(std::ranges::count_if(detections, is_of_type))));
    }

    const Rect area = kAiTotalsArea.In(frame);
    PanelWriter panel(list, say.language, Font::Times15, {area.w + 20, area.h + 20});
    panel.WriteRow(frame.IsRussian() ? kRussianColumns : kUsualColumns, area.y, std::move(row));
}

}  // namespace ZEL::OSD

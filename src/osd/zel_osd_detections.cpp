/*
 * Marks what the metadata reports in the picture: detected objects, and areas with measured
 * temperatures. Each entry becomes a box followed by its captions, so the text lies above the
 * outline in the bottom-up list. The option's filter decides whether detections appear with their
 * numbers, by class with a name, or not at all. Without metadata both lists are empty and nothing
 * is added.
 */
#include <algorithm>
#include <limits>

#include "osd/zel_osd_targets.h"

namespace ZEL::OSD {
namespace {

/// Begins with class -1.
constexpr const wchar_t* kAiClassNameTable[] = {
    L"auto",          L"person",       L"auto",          L"boat",          L"fire",        L"buoy",
    L"animal",        L"aeroplane",    L"uav",           L"bus",           L"train",       L"truck",
    L"bicycle",       L"yacht",        L"warship",       L"motorbike",     L"tank",        L"military truck",
    L"traffic light", L"fire hydrant", L"stop sign",     L"parking meter", L"bench",       L"building ",
    L"tent",          L"bridge",       L"road",          L"river",         L"garbage",     L"fence",
    L"solar pan",     L"letter board", L"license plate", L"bird",          L"cat",         L"dog",
    L"horse",         L"sheep",        L"cow",           L"elephant",      L"bear",        L"zebra",
    L"giraffe",       L"isolator",     L"power line",    L"pole",          L"pole",        L"tree",
    L"pipe line",     L"bus",          L"tank",          L"military_suv",  L"magnet_tank", L"rocket"};

// Classes 0 to 3 have a bit each in the filter, so 1 to 15 choose among them. Zero, or 16 and
// above, shows everything, and a negative filter shows nothing.
constexpr int kFilterClasses = 4;
constexpr float kStroke = 3;
constexpr int kCaptionHeight = 25;
constexpr int kTemperatureRowHeight = 30;

/// Room for a caption at an offset from a box's corner. The aircraft's numbers may be anything, so the sums saturate.
Rect CaptionBox(const Rect& box, int64_t right, int64_t down) {
    using Limits = std::numeric_limits<int>;
    // The offsets are 64-bit, so the sum is made in 64 bits before it is cut to size: 2147483647 +
    // 10 becomes 2147483647 instead of overflowing an `int`.
    const auto fit = [](int64_t value) {
        return static_cast<int>(std::clamp<int64_t>(value, Limits::min(), Limits::max()));
    };
    // The room is a whole canvas from wherever the caption starts, so one near the right edge is
    // not wrapped into the little space left there.
    return {fit(box.x + right), fit(box.y + down), kCanvasSize.width, kCanvasSize.height};
}

Rect BoxOf(const DetectionEntry& entry) {
    return {entry.detection_x, entry.detection_y, entry.detection_width, entry.detection_height};
}

void DrawWithName(DisplayList& list, const DetectionEntry& entry) {
    const Rect box = BoxOf(entry);
    list.push_back(Box{box, kStroke, Colour::Green});
    list.push_back(
        Text{AiClassName(entry.detection_class), CaptionBox(box, 0, -kCaptionHeight), Font::SongTi20, Colour::Red});
}

// The value stands above the box's right edge and the track's number above its left one.
void DrawWithNumbers(DisplayList& list, const DetectionEntry& entry, Colour colour) {
    const Rect box = BoxOf(entry);
    list.push_back(Box{box, kStroke, colour});
    list.push_back(
        Text{std::to_wstring(entry.detection_value), CaptionBox(box, box.w, -kCaptionHeight), Font::SongTi20, colour});
    list.push_back(
        Text{std::to_wstring(entry.detection_track_id), CaptionBox(box, 0, -kCaptionHeight), Font::SongTi20, colour});
}

}  // namespace

const wchar_t* AiClassName(int type) {
    // Class -1 is entry 0 and class 0 is "person"; the last of the 54 entries is class 52. The
    // signed `std::ssize` matters, since against an unsigned size -1 would compare as a huge
    // number and lose its name.
    return type >= -1 && type < std::ssize(kAiClassNameTable) - 1 ? kAiClassNameTable[type + 1] : L"";
}

void DrawAiDetections(DisplayList& list, const Frame& frame) {
    const int filter = frame.options.detection_filter;
    if (filter < 0) return;
    const bool shows_all = filter == 0 || filter >= 1 << kFilterClasses;
    for (const DetectionEntry& entry : frame.Detections()) {
        // Filter 5 has bits 0 and 2, so it shows classes 0 and 2, "person" and "boat". The range
        // is checked before the shift because shifting by a negative class is undefined; class -1
        // therefore appears only when everything is shown.
        const int type = entry.detection_class;
        if (shows_all) {
            // `meta` is not null here: without it `Detections` is empty and the loop has no turn.
            const bool selected = entry.detection_track_id == frame.meta->selected_track_id;
            DrawWithNumbers(list, entry, selected ? Colour::Red : Colour::Green);
        } else if (type >= 0 && type < kFilterClasses && (filter & 1 << type)) {
            DrawWithName(list, entry);
        }
    }
}

void DrawIrTemperatures(DisplayList& list, const Frame& frame) {
    for (const IrTemperatureEntry& mark : frame.IrTemperatures()) {
        const Rect box{mark.ir_mark_x, mark.ir_mark_y, mark.ir_mark_width, mark.ir_mark_height};
        // Rows 0, 1 and 2 start 0, 30 and 60 pixels below the box's top, at its right edge.
        const auto write = [&](int row, const wchar_t* format, int degrees) {
            list.push_back(Text{FormatWide(format, degrees), CaptionBox(box, box.w, row * kTemperatureRowHeight),
                                Font::Times30, Colour::Red});
        };
        list.push_back(Box{box, kStroke, Colour::Green});
        write(0, L"H: %d°", mark.ir_mark_high);
        write(1, L"L: %d°", mark.ir_mark_low);
        write(2, L"C: %d°", mark.ir_mark_centre);
    }
}

}  // namespace ZEL::OSD

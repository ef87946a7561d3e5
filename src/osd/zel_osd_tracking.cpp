/*
 * Takes the tracker's raw coordinates to the canvas and draws the recognition box, the gate cross
 * and the search cross. The display channel and the tracking state together choose a `Placement`;
 * points are scaled, turned about its area's centre and then shifted right, in that order. While
 * nothing is tracked, the box call draws the search cross and the gate call adds nothing. Both
 * calls only read the frame, so neither depends on the other.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "osd/zel_osd_targets.h"

namespace ZEL::OSD {
namespace {

// Code below tests for `>= kNotTracking`, so values above 2 also count as not tracking.
enum TrackingState : uint8_t { kInSubPicture = 0, kInMajorPicture = 1, kNotTracking = 2 };

/// Where the picture that the tracker works in lies on the canvas.
struct Placement {
    double scale;
    Size area;  ///< Boxes turn about its centre, and the gate stays inside it.
    int shift;  ///< To the right, after all else.
    float box_stroke = 3;

    // Drops the fraction and keeps the low 16 bits: at scale 1.875, 576 becomes 1080, while 40000
    // becomes 75000 and wraps to 9464.
    int Scale(uint16_t value) const { return static_cast<uint16_t>(static_cast<int>(value * scale)); }
};

constexpr Size kSubPicture{720, 576};

constexpr Placement InInset(const Rect& inset, Size picture, float box_stroke) {
    // The width alone sets the scale for both axes, so the inset is taken to have the picture's
    // proportions.
    return {static_cast<double>(inset.w) / picture.width, {inset.w, inset.h}, inset.x, box_stroke};
}

constexpr Placement kMajorFilling{.scale = 1, .area = kCanvasSize, .shift = 0};
// The scale is 1.875, which makes the 720 pixel width 1350; with 285 on either side that fills
// 1920.
constexpr Placement kSubFilling{.scale = 1080.0 / kSubPicture.height, .area = kCanvasSize, .shift = 285};
constexpr Placement kMajorInInset = InInset(kMajorInset, kCanvasSize, 2);
constexpr Placement kSubInInset = InInset(kSubInset, kSubPicture, 3);

constexpr const wchar_t* kVehicleNames[] = {L"", L"Car", L"Truck", L"Bus"};
constexpr uint8_t kNoBoxInInset = 2;
constexpr float kSearchStroke = 3;
constexpr float kGateStroke = 2;

int Channel(const Frame& frame) {
    // A channel set in the options takes precedence over the one in the record.
    return frame.options.box_channel.value_or(frame.pos.box_channel);
}

/// Null for a channel that names no layout.
const Placement* FindPlacement(const Frame& frame) {
    const int channel = Channel(frame);
    if (channel < 0 || channel > 3) return nullptr;
    // Channels 1 and 3 fill the canvas with the major picture, 0 and 2 with the sub picture. The
    // picture being tracked in is then either the filling one or the inset: tracking in the sub
    // picture on channel 1 gives `kSubInInset`.
    const bool major_fills = channel % 2 == 1;
    if (frame.pos.tracking_state == kInMajorPicture) return major_fills ? &kMajorFilling : &kMajorInInset;
    return major_fills ? &kSubInInset : &kSubFilling;
}

Point RotatePoint(Point point, Size area, double angle) {
    const Point centre{area.width / 2, area.height / 2};
    const int right = point.x - centre.x;
    const int up = centre.y - point.y;
    // Turns counterclockwise for a positive angle, with y counted upwards from the centre. About
    // centre 100, 100 a quarter turn takes 150, 100 to 100, 50. The casts drop fractions of the
    // offset, so points round towards the centre.
    return {centre.x + static_cast<int>(right * std::cos(angle) - up * std::sin(angle)),
            centre.y - static_cast<int>(up * std::cos(angle) + right * std::sin(angle))};
}

/// Takes four scaled points to the canvas.
std::array<Point, 4> Place(std::array<Point, 4> points, const Placement& placement, const Frame& frame) {
    // The rotation option is in 1e-4 rad and has no effect while roll correction is off.
    const double angle = frame.pos.roll_correction_mode == 0 ? 0 : frame.options.box_rotation * 1e-4;
    for (Point& point : points) {
        // The turn must precede the shift, because the centre is taken from `area`, which does not
        // include the shift.
        point = RotatePoint(point, placement.area, angle);
        point.x += placement.shift;
    }
    return points;
}

/// Left, right, top and bottom.
std::array<Point, 4> CrossEnds(Point centre, int width, int height) {
    // `DrawCross` relies on this order, joining the first two ends and the last two. Halves are
    // whole pixels, so a width of 101 reaches 50 to each side.
    const auto [x, y] = centre;
    return {{{x - width / 2, y}, {x + width / 2, y}, {x, y - height / 2}, {x, y + height / 2}}};
}

void DrawCross(DisplayList& list, const std::array<Point, 4>& ends, float stroke) {
    list.push_back(Line{ends[0], ends[1], stroke});
    list.push_back(Line{ends[2], ends[3], stroke});
}

void DrawSearchCross(DisplayList& list, const Frame& frame) {
    const double scale = Channel(frame) == 1 ? kMajorFilling.scale : kSubFilling.scale;
    const auto ends = CrossEnds(kCanvasCentre, static_cast<int>(frame.pos.search_cross_width * scale),
                                static_cast<int>(frame.pos.search_cross_height * scale));
    // The ends already surround the canvas centre, so `kMajorFilling` serves here only to turn
    // them about that centre without a shift, whichever picture fills the canvas.
    DrawCross(list, Place(ends, kMajorFilling, frame), kSearchStroke);
    if (frame.pos.roll_correction_mode != 0) return;

    // Four brackets mark the corners of a 400 by 300 frame about the centre. Each stroke runs 100
    // pixels back inwards: for side -1, -1 the corner is 200 left and 150 up, and its strokes go
    // right and down.
    for (const Point side : {Point{-1, -1}, Point{1, -1}, Point{1, 1}, Point{-1, 1}}) {
        const Point corner{kCanvasCentre.x + 200 * side.x, kCanvasCentre.y + 150 * side.y};
        list.push_back(Line{corner, {corner.x - 100 * side.x, corner.y}, kSearchStroke});
        list.push_back(Line{corner, {corner.x, corner.y - 100 * side.y}, kSearchStroke});
    }
}

bool TouchesEdge(Point point) {
    return point.x <= 1 || point.x >= kCanvasSize.width - 1 || point.y <= 1 || point.y >= kCanvasSize.height - 1;
}

// Moves a value on or past a limit 2 pixels inside and leaves the rest alone: with limit 576, 576
// becomes 574 but 575 stays.
int KeepInside(int value, int limit) {
    if (value <= 0) return 2;
    return value >= limit ? limit - 2 : value;
}

}  // namespace

void DrawRecognitionBox(DisplayList& list, const Frame& frame) {
    const FramePosRecord& pos = frame.pos;
    if (pos.tracking_state >= kNotTracking) return DrawSearchCross(list, frame);
    const Placement* placement = FindPlacement(frame);
    // Compares addresses, which works because `FindPlacement` returns pointers to the constants
    // themselves. A copy would never match.
    if (!placement || (placement == &kSubInInset && pos.inset_box_mode == kNoBoxInInset)) return;

    const int left = placement->Scale(pos.recognition_box_x);
    const int top = placement->Scale(pos.recognition_box_y);
    const int right = left + placement->Scale(pos.recognition_box_width);
    const int bottom = top + placement->Scale(pos.recognition_box_height);
    const auto corners = Place({{{left, top}, {right, top}, {right, bottom}, {left, bottom}}}, *placement, frame);
    // One corner at or beyond the canvas edge hides the whole box and its name. The test follows
    // `Place`, so it sees the corners as they would be drawn.
    if (std::ranges::any_of(corners, TouchesEdge)) return;

    const bool locked = pos.recognition_locked == 1;
    const Colour colour = locked ? Colour::Green : Colour::Red;
    // The remainder joins the last corner to the first and closes the box.
    for (size_t i = 0; i < corners.size(); ++i) {
        list.push_back(Line{corners[i], corners[(i + 1) % corners.size()], placement->box_stroke, colour});
    }
    // The bound keeps an unlisted class from reading past the names; such a box is drawn without
    // one.
    if (locked && pos.recognition_class < std::size(kVehicleNames)) {
        const Rect above{corners[0].x, corners[0].y - 40, 80, 20};
        list.push_back(Text{kVehicleNames[pos.recognition_class], above, Font::YaHei30, colour});
    }
}

void DrawTrackingGate(DisplayList& list, const Frame& frame) {
    const FramePosRecord& pos = frame.pos;
    if (pos.tracking_state >= kNotTracking) return;
    const Placement* placement = FindPlacement(frame);
    // For a channel that names no layout, the gate in the sub picture still has a place, whereas
    // the recognition box is left out.
    if (!placement && pos.tracking_state == kInSubPicture) placement = &kSubFilling;
    if (!placement) return;

    // The gate's x and y are its centre, unlike those of the recognition box, which are its top
    // left corner.
    auto ends = CrossEnds({placement->Scale(pos.tracker_gate_x), placement->Scale(pos.tracker_gate_y)},
                          placement->Scale(pos.tracker_gate_width), placement->Scale(pos.tracker_gate_height));
    if (placement != &kMajorFilling) {
        const Size area = placement->area;
        // Each end is limited by itself and before `Place`, while the points are still in the
        // area's own coordinates. A gate that reaches over the border is therefore shortened, not
        // hidden.
        for (Point& end : ends) end = {KeepInside(end.x, area.width), KeepInside(end.y, area.height)};
    }
    DrawCross(list, Place(ends, *placement, frame), kGateStroke);
}

}  // namespace ZEL::OSD

/*
 * Turns one frame into the ordered list of items to draw. Each picture's mode is chosen afresh
 * from the operator's setting and, where that says so, the aircraft's record; it selects the full
 * panels, the compact ones or nothing, unless `overlays_only` takes precedence. Shaded backgrounds
 * are added ahead of the texts that stand on them. Two counters persist between calls, so pictures
 * must pass through `Next` once each and in stream order.
 */
#include "osd/zel_osd_layout.h"

#include <algorithm>
#include <initializer_list>

#include "osd/zel_osd_panels.h"
#include "osd/zel_osd_symbology.h"
#include "osd/zel_osd_targets.h"

namespace ZEL::OSD {
namespace {

// This limit and the next count pictures rather than time, so how long they last depends on the
// stream's picture rate.
constexpr int kMarkerHighlightPictures = 150;
constexpr int kDescentWarningPictures = 121;
constexpr Rect kCenterMarker{kCanvasCentre.x - 10, kCanvasCentre.y - 10, 20, 20};

constexpr PanelArea kLogoInFull{{950, 33, 310, 70}, {1150, 33, 310, 70}};
constexpr Rect kLogoInCompact{85, 15, 625, 85};
constexpr Rect kLogoAlone{1590, 1005, 310, 55};

constexpr Label kStreamInterrupt{L"视频流中断...", L"Video Stream Interrupt...", L"прерывание видеопотока...",
                                 L"비디오 스트림이 중단됨..."};
constexpr Pixels kStreamInterruptLeft{.zh = 670, .en = 430, .ru = 320, .ko = 430};

enum class OSDDisplayMode { Full, Compact, Hidden };

// Only `FollowAircraft` looks at the record: 0 gives the compact display, 1 the full one, any
// other value none. An operator value outside the cases also hides the display.
OSDDisplayMode ChooseMode(const Frame& frame) {
    switch (frame.options.osd_operator) {
        case ZELOSDOperator::FollowAircraft:
            if (frame.pos.display_mode == 0) return OSDDisplayMode::Compact;
            return frame.pos.display_mode == 1 ? OSDDisplayMode::Full : OSDDisplayMode::Hidden;
        case ZELOSDOperator::Full:
            return OSDDisplayMode::Full;
        case ZELOSDOperator::Compact:
            return OSDDisplayMode::Compact;
        default:
            return OSDDisplayMode::Hidden;
    }
}

void DrawPanelBackgrounds(DisplayList& list, const Frame& frame, std::initializer_list<PanelArea> panels) {
    for (const PanelArea& panel : panels) list.push_back(Block{Bitmap::Shade, panel.In(frame)});
}

void DrawInstruments(DisplayList& list, const Frame& frame) {
    DrawPanScale(list, frame);
    DrawTiltScale(list, frame);
    DrawGimbalDial(list, frame);
}

void DrawTracking(DisplayList& list, const Frame& frame) {
    DrawRecognitionBox(list, frame);
    DrawTrackingGate(list, frame);
}

void DrawFindings(DisplayList& list, const Frame& frame) {
    DrawAiDetections(list, frame);
    if (frame.options.ir_temperatures) DrawIrTemperatures(list, frame);
}

}  // namespace

DisplayList DisplayLayout::Next(const Frame& frame) {
    DisplayList list;
    const OSDDisplayMode mode = ChooseMode(frame);
    // Tested before the mode, so the marker, tracking and logo appear even where the mode is
    // `Hidden`. Otherwise a hidden display yields an empty list and leaves both counters as they
    // are.
    if (frame.options.overlays_only) {
        _DrawCenterMarker(list, frame.pos);
        DrawTracking(list, frame);
        list.push_back(Block{Bitmap::Logo, kLogoAlone});
    } else if (mode == OSDDisplayMode::Full) {
        _DrawFull(list, frame);
    } else if (mode == OSDDisplayMode::Compact) {
        _DrawCompact(list, frame);
    }
    return list;
}

void DisplayLayout::_DrawCenterMarker(DisplayList& list, const FramePosRecord& pos) {
    // Without the marker the rest of a highlight is dropped, and a restart arriving in the same
    // picture has no effect.
    if (pos.rtt_mode == 0) {
        _HighlightsLeft = 0;
        return;
    }
    // Each restart refills the count instead of adding to it. The picture that carries it is
    // already violet and leaves 149, so the marker turns yellow on the 150th picture after the
    // last restart.
    if (pos.marker_restart == 1) _HighlightsLeft = kMarkerHighlightPictures;
    const bool highlighted = _HighlightsLeft > 0;
    if (highlighted) --_HighlightsLeft;
    list.push_back(Box{kCenterMarker, 1, highlighted ? Colour::Violet : Colour::Yellow, true});
}

void DisplayLayout::_DrawFull(DisplayList& list, const Frame& frame) {
    // Counts successive pictures with a negative vertical speed; a single one at zero or above
    // starts over. The count stops at its limit, so it cannot overflow and the equality test below
    // stays true for as long as the descent lasts: first on the 121st picture.
    _DescentPictures = frame.pos.vertical_speed < 0 ? std::min(_DescentPictures + 1, kDescentWarningPictures) : 0;

    _DrawCenterMarker(list, frame.pos);
    DrawPanelBackgrounds(list, frame, {kTargetArea, kAircraftArea, kGimbalArea, kAiTotalsArea});
    DrawInstruments(list, frame);
    DrawTracking(list, frame);
    DrawTargetPanel(list, frame);
    DrawAircraftPanel(list, frame, _DescentPictures == kDescentWarningPictures);
    DrawGimbalPanel(list, frame);
    DrawAiTotals(list, frame);
    list.push_back(Block{Bitmap::Logo, kLogoInFull.In(frame)});
    DrawFindings(list, frame);
}

void DisplayLayout::_DrawCompact(DisplayList& list, const Frame& frame) {
    _DrawCenterMarker(list, frame.pos);
    DrawPanelBackgrounds(list, frame, {kCompactCoordinatesArea, kCompactStatusArea});
    DrawInstruments(list, frame);
    DrawTracking(list, frame);
    DrawCompactCoordinates(list, frame);
    DrawCompactStatusLine(list, frame);
    list.push_back(Block{Bitmap::Logo, kLogoInCompact});
    DrawFindings(list, frame);
}

Text StreamInterruptBanner(ZELLanguage language) {
    // Only the left edge varies with the language. The box keeps the canvas's full size, so it
    // extends past the right and bottom edges.
    const Rect box{kStreamInterruptLeft.In(language), 440, kCanvasSize.width, kCanvasSize.height};
    return {kStreamInterrupt.In(language), box, Font::Times100};
}

}  // namespace ZEL::OSD

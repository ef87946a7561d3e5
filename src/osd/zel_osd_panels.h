/// The text panels. Each function adds one of them to the list, without its background.
#pragma once

#include "osd/zel_osd_display_list.h"
#include "osd/zel_osd_frame.h"

namespace ZEL::OSD {

struct PanelArea {
    Rect usual;
    Rect russian;

    Rect In(const Frame& frame) const { return frame.IsRussian() ? russian : usual; }
};

// The full display.
constexpr PanelArea kTargetArea{{90, 3, 1250, 170}, {60, 3, 1495, 170}};
constexpr PanelArea kAircraftArea{{90, 178, 1250, 130}, {60, 178, 1495, 145}};
constexpr PanelArea kGimbalArea{{1495, 730, 415, 275}, {1195, 730, 715, 275}};
constexpr PanelArea kAiTotalsArea{{90, 313, 1250, 20}, {60, 328, 1495, 20}};

void DrawTargetPanel(DisplayList& list, const Frame& frame);
/// `long_descent` raises the warning of the vertical speed.
void DrawAircraftPanel(DisplayList& list, const Frame& frame, bool long_descent);
void DrawGimbalPanel(DisplayList& list, const Frame& frame);
void DrawAiTotals(DisplayList& list, const Frame& frame);

// The compact display.
constexpr PanelArea kCompactCoordinatesArea{{85, 95, 1300, 110}, {85, 95, 1300, 110}};
constexpr PanelArea kCompactStatusArea{{1570, 610, 340, 390}, {1480, 610, 430, 390}};

void DrawCompactCoordinates(DisplayList& list, const Frame& frame);
void DrawCompactStatusLine(DisplayList& list, const Frame& frame);

}  // namespace ZEL::OSD

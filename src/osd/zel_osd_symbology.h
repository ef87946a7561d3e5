/// The instruments that show where the gimbal points. Each function adds one of them to the list.
#pragma once

#include "osd/zel_osd_display_list.h"
#include "osd/zel_osd_frame.h"

namespace ZEL::OSD {

/// The aircraft from above, with a pointer for the gimbal.
void DrawGimbalDial(DisplayList& list, const Frame& frame);
/// Along the bottom edge.
void DrawPanScale(DisplayList& list, const Frame& frame);
/// Along the left edge.
void DrawTiltScale(DisplayList& list, const Frame& frame);

}  // namespace ZEL::OSD

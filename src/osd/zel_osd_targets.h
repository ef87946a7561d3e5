/// The marks on what the camera sees. Each `Draw` function adds one kind of them to the list.
#pragma once

#include "osd/zel_osd_display_list.h"
#include "osd/zel_osd_frame.h"

namespace ZEL::OSD {

/// The box around the tracked object, or the search cross while nothing is tracked.
void DrawRecognitionBox(DisplayList& list, const Frame& frame);
void DrawTrackingGate(DisplayList& list, const Frame& frame);

void DrawAiDetections(DisplayList& list, const Frame& frame);
void DrawIrTemperatures(DisplayList& list, const Frame& frame);

/// Empty for an unknown class.
const wchar_t* AiClassName(int type);

}  // namespace ZEL::OSD

#pragma once

#include "osd/zel_osd_display_list.h"
#include "osd/zel_osd_frame.h"

namespace ZEL::OSD {

/// Decides what each picture's display consists of. It counts pictures, so one layout serves one stream.
class DisplayLayout {
public:
    DisplayList Next(const Frame& frame);

private:
    void _DrawCenterMarker(DisplayList& list, const FramePosRecord& pos);
    void _DrawFull(DisplayList& list, const Frame& frame);
    void _DrawCompact(DisplayList& list, const Frame& frame);

    int _HighlightsLeft = 0;
    int _DescentPictures = 0;
};

/// What stands in for the pictures of an interrupted stream.
Text StreamInterruptBanner(ZELLanguage language);

}  // namespace ZEL::OSD

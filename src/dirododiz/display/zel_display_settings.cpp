/*
 * Stores each one-shot request before raising the revision, so that whoever reads the new revision
 * finds the request waiting.
 */
#include "dirododiz/display/zel_display_settings.h"

namespace ZEL {

void DisplaySettings::RequestResize() {
    _Resize = true;
    ++_Revision;
}

void DisplaySettings::RequestZoom(ZoomRequest request) {
    _Zoom.Set(request);
    ++_Revision;
}

void DisplaySettings::RequestDrag(DragRequest request) {
    _Drag.Set(request);
    ++_Revision;
}

}  // namespace ZEL

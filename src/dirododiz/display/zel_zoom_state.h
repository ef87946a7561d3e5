#pragma once

#include "dirododiz/display/zel_display_settings.h"
#include "dirododiz/display/zel_layout.h"

namespace ZEL {

/// The part of the major picture that the operator has zoomed into. `shown` is where that picture lies on the canvas;
/// a request that misses it changes nothing.
class ZoomState {
public:
    /// From now on the part is kept in the pixels of a picture of this size, and within it. A new size shows it whole.
    void Confine(Platform::Size picture);
    void Zoom(const ZoomRequest& request, const Platform::Rect& shown);
    void Drag(const DragRequest& request, const Platform::Rect& shown);

    /// The part in the picture's own pixels. Unless confined, it is kept in canvas units and grows with a picture that
    /// is larger than the canvas; it may reach beyond a smaller one.
    Platform::Rect SourceRect(Platform::Size picture) const;

private:
    Platform::Rect _Whole = kCanvas;
    Platform::Rect _Rect = kCanvas;
};

}  // namespace ZEL

#pragma once

#include "dirododiz/display/zel_display_settings.h"
#include "dirododiz/display/zel_layout.h"

namespace ZEL {

/// The part of the major picture that the operator has zoomed into. `shown` is where that picture lies on the canvas;
/// a request that misses it changes nothing.
class ZoomState {
public:
    void Zoom(const ZoomRequest& request, const Platform::Rect& shown);
    void Drag(const DragRequest& request, const Platform::Rect& shown);

    /// The part in the picture's own pixels. It is kept in canvas units and grows with a picture that is larger than
    /// the canvas; it may reach beyond a smaller one.
    Platform::Rect SourceRect(Platform::Size picture) const;

private:
    Platform::Rect _Rect = kCanvas;
};

}  // namespace ZEL

#include "dirododiz/display/zel_zoom_state.h"

#include <algorithm>

namespace ZEL {
namespace {

using Platform::Rect;

/// What one step takes from each side: 16 to 9.
constexpr int kStepX = 40;
constexpr double kStepY = 22.5;

bool IsInsideRect(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool Touches(const Rect& rect, int x, int y) {
    return IsInsideRect(rect, {x, y, 0, 0});
}

Rect Shrunk(const Rect& rect, int steps) {
    return {rect.x + steps * kStepX, static_cast<int>(rect.y + steps * kStepY), rect.w - 2 * steps * kStepX,
            static_cast<int>(rect.h - 2 * steps * kStepY)};
}

}  // namespace

void ZoomState::Zoom(const ZoomRequest& request, const Rect& shown) {
    if (!IsStrictlyInside(shown, {request.x, request.y})) return;
    if (request.direction < 1) {
        const Rect wider = Shrunk(_Rect, -1);
        _Rect = IsInsideRect(kCanvas, wider) ? wider : kCanvas;
    } else if (_Rect.w > 2 * kStepX) {
        _Rect = Shrunk(_Rect, 1);
    }
}

void ZoomState::Drag(const DragRequest& request, const Rect& shown) {
    if (!Touches(shown, request.from_x, request.from_y) || !Touches(shown, request.to_x, request.to_y)) return;
    const double scale = static_cast<double>(kCanvas.w) / shown.w;
    const int dx = static_cast<int>((request.to_x - request.from_x) * scale);
    const int dy = static_cast<int>((request.to_y - request.from_y) * scale);
    _Rect.x = std::clamp(_Rect.x - dx, 0, kCanvas.w - _Rect.w);
    _Rect.y = std::clamp(_Rect.y - dy, 0, kCanvas.h - _Rect.h);
}

Rect ZoomState::SourceRect(Platform::Size picture) const {
    const int width = std::max(picture.width, kCanvas.w);
    const int height = std::max(picture.height, kCanvas.h);
    return {_Rect.x * width / kCanvas.w, _Rect.y * height / kCanvas.h, _Rect.w * width / kCanvas.w,
            _Rect.h * height / kCanvas.h};
}

}  // namespace ZEL

#include "dirododiz/display/zel_zoom_state.h"

#include <algorithm>

namespace ZEL {
namespace {

using Platform::Rect;

/// What one step takes from the left and from the right; from the top and the bottom it takes in proportion.
constexpr int kStepX = 40;

bool IsInsideRect(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool Touches(const Rect& rect, int x, int y) {
    return IsInsideRect(rect, {x, y, 0, 0});
}

Rect Shrunk(const Rect& rect, int steps, const Rect& whole) {
    const double step_y = static_cast<double>(kStepX) * whole.h / whole.w;
    return {rect.x + steps * kStepX, static_cast<int>(rect.y + steps * step_y), rect.w - 2 * steps * kStepX,
            static_cast<int>(rect.h - 2 * steps * step_y)};
}

}  // namespace

void ZoomState::Confine(Platform::Size picture) {
    if (picture.width != _Whole.w || picture.height != _Whole.h) _Rect = _Whole = {0, 0, picture.width, picture.height};
}

void ZoomState::Zoom(const ZoomRequest& request, const Rect& shown) {
    if (!IsStrictlyInside(shown, {request.x, request.y})) return;
    if (request.direction < 1) {
        const Rect wider = Shrunk(_Rect, -1, _Whole);
        _Rect = IsInsideRect(_Whole, wider) ? wider : _Whole;
    } else if (const Rect closer = Shrunk(_Rect, 1, _Whole); closer.w > 0 && closer.h > 0) {
        _Rect = closer;
    }
}

void ZoomState::Drag(const DragRequest& request, const Rect& shown) {
    if (!Touches(shown, request.from_x, request.from_y) || !Touches(shown, request.to_x, request.to_y)) return;
    const double scale = static_cast<double>(_Whole.w) / shown.w;
    const int dx = static_cast<int>((request.to_x - request.from_x) * scale);
    const int dy = static_cast<int>((request.to_y - request.from_y) * scale);
    _Rect.x = std::clamp(_Rect.x - dx, 0, _Whole.w - _Rect.w);
    _Rect.y = std::clamp(_Rect.y - dy, 0, _Whole.h - _Rect.h);
}

Rect ZoomState::SourceRect(Platform::Size picture) const {
    const int width = std::max(picture.width, _Whole.w);
    const int height = std::max(picture.height, _Whole.h);
    return {_Rect.x * width / _Whole.w, _Rect.y * height / _Whole.h, _Rect.w * width / _Whole.w,
            _Rect.h * height / _Whole.h};
}

}  // namespace ZEL

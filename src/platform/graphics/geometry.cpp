/*
 * Intersects rectangles by taking the larger of the near edges and the smaller of the far ones.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cstdint>

namespace ZEL::Platform {

Rect Intersection(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    // In 64 bits, since x + w can exceed an int.
    const int64_t right = std::min(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
    const int64_t bottom = std::min(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
    if (right <= left || bottom <= top) return {};
    return {left, top, static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

}  // namespace ZEL::Platform

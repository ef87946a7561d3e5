/*
 * Maps target pixels back into the source picture, undoing the placement's turn, scaling and
 * flips. The constructor reduces all of that to an origin and two steps, one per column and one
 * per row. `Covered` and `SourceAt` both work from these, so coverage and sampling agree.
 */
#include "platform/graphics/placement.h"

#include <algorithm>
#include <cmath>

namespace ZEL::Platform {
namespace {

/// Narrows `span` to the columns x at which `start` + x * `step` lies from `low` up to `high`.
Span Narrow(Span span, double start, double step, double low, double high) {
    // Without a step the whole row is in or out, and there is nothing to divide by.
    if (step == 0) return start >= low && start < high ? span : Span{};
    const auto column = [&](double edge) {
        // The clamp comes before the cast, as a tiny step can give a quotient too large for an
        // int.
        return static_cast<int>(std::clamp<double>(std::ceil((edge - start) / step), span.begin, span.end));
    };
    return step > 0 ? Span{column(low), column(high)} : Span{column(high), column(low)};
}

}  // namespace

Projection::Projection(const Placement& placement, const Rect& clip) : _Source(placement.source), _Clip(clip) {
    const RectF& to = placement.destination;
    // Source pixels per target pixel. A flip makes it negative, and the pivot then counts back
    // from the source's far edge.
    const PointF scale{(placement.flip_horizontal ? -_Source.w : _Source.w) / to.w,
                       (placement.flip_vertical ? -_Source.h : _Source.h) / to.h};
    const double sine = std::sin(placement.radians);
    const double cosine = std::cos(placement.radians);
    // The inverse turn: at a quarter turn and scale 1, one column to the right moves about one
    // source row up.
    _Across = {cosine * scale.x, -sine * scale.y};
    _Down = {sine * scale.x, cosine * scale.y};

    // The centre of the turn stays where it is; go from there to the centre of the target's first pixel.
    const PointF pivot{_Source.x + (placement.flip_horizontal ? _Source.w : 0) + placement.centre.x * scale.x,
                       _Source.y + (placement.flip_vertical ? _Source.h : 0) + placement.centre.y * scale.y};
    const PointF way{0.5 - to.x - placement.centre.x, 0.5 - to.y - placement.centre.y};
    _Origin = {pivot.x + way.x * _Across.x + way.y * _Down.x, pivot.y + way.x * _Across.y + way.y * _Down.y};
    // A destination of zero size makes the origin infinite or NaN. An infinite size can leave it
    // finite, so the sizes are tested as well.
    if (!std::isfinite(_Origin.x + _Origin.y + to.w + to.h)) _Clip = {};
}

Span Projection::Covered(int y) const {
    if (_Clip.Empty() || y < _Clip.y || y >= _Clip.y + _Clip.h) return {};
    // Starts at column 0, not at the clip, since `Narrow` solves for absolute columns. Four source
    // columns stretched over 8 from x = 10 start at -4.75 with step 0.5, which covers columns 10
    // to 17.
    const PointF start = SourceAt(0, y);
    const Span span = Narrow({_Clip.x, _Clip.x + _Clip.w}, start.x, _Across.x, _Source.x, _Source.x + _Source.w);
    return Narrow(span, start.y, _Across.y, _Source.y, _Source.y + _Source.h);
}

PointF Projection::SourceAt(int x, int y) const {
    return {_Origin.x + x * _Across.x + y * _Down.x, _Origin.y + x * _Across.y + y * _Down.y};
}

}  // namespace ZEL::Platform

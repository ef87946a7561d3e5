#pragma once

#include "platform/graphics/geometry.h"

namespace ZEL::Platform {

/// Where a rectangle of one picture lands on another.
struct Placement {
    Rect source;  ///< Not empty, and inside its picture.
    RectF destination;
    double radians = 0;  ///< Clockwise.
    PointF centre;       ///< Of the turn, relative to the destination's top left corner.
    bool flip_horizontal = false;
    bool flip_vertical = false;
};

/// The columns from `begin` up to, but not including, `end`.
struct Span {
    int begin = 0;
    int end = 0;

    int Count() const { return end - begin; }
    bool operator==(const Span&) const = default;
};

/// A placement seen from the target: which pixels it covers, and where in the source each of them looks.
class Projection {
public:
    /// Nothing outside `clip` is covered, and nothing at all by a placement whose numbers are not finite.
    Projection(const Placement& placement, const Rect& clip);

    /// The pixels of a row whose centres lie inside the destination.
    Span Covered(int y) const;
    /// Where the centre of a target pixel lies in the source picture.
    PointF SourceAt(int x, int y) const;
    /// How far that moves from one column to the next.
    PointF Step() const { return _Across; }
    /// Whether rows stay rows, so that all of them look at the same columns.
    bool IsUpright() const { return _Across.y == 0 && _Down.x == 0; }

private:
    Rect _Source;
    Rect _Clip;
    PointF _Origin;
    PointF _Across;
    PointF _Down;
};

}  // namespace ZEL::Platform

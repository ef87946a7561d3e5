#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/graphics/picture.h"
#include "platform/graphics/pixel.h"
#include "platform/graphics/placement.h"

namespace ZEL::Platform {

enum class Filter { Nearest, Linear };

/// Reads the rows of a stretched or turned BGRA picture. Beyond the picture's edge the outermost pixels go on.
/// Of the picture it uses only the projection's source and the pixels next to it.
class Sampler {
public:
    /// The picture and the projection must outlive it.
    Sampler(const Picture& source, const Projection& projection, Filter filter);

    /// The most that `Read` takes at once. A turned row crosses many of the source's, so it is read in pieces, and
    /// best together with the pieces below it, which find the same pixels still in the cache.
    int MaxSpan() const { return _Projection.IsUpright() ? INT_MAX / 2 : kMaxTurnedSpan; }

    /// Writes the pixels of `span`, which is not empty: what the projection covers of row `y`, or of a piece of it.
    void Read(int y, Span span, Pixel* out);

private:
    static constexpr int kMaxTurnedSpan = 128;

    void _PlanColumns(Span span);
    void _ReadUpright(int y, Pixel* out);
    void _ReadTurned(int y, Span span, Pixel* out);

    const ConstView _Source;
    const Projection& _Projection;
    const Filter _Filter;

    // For a turned projection.
    const Point _Step;
    std::array<int, kMaxTurnedSpan> _Offsets{};
    std::array<uint32_t, kMaxTurnedSpan> _Fractions{};

    // For an upright projection, worked out once for all rows.
    Span _Needed;                                   ///< The source columns that are looked at.
    bool _Unstretched = false;                      ///< Each target column is the next source column.
    std::vector<int> _Columns;                      ///< For each target column, counted from `_Needed.begin`.
    std::vector<std::array<uint16_t, 4>> _Weights;  ///< Of the source column after that, once for each channel.
    std::vector<Pixel> _Mixed;                      ///< Two source rows made one.
};

}  // namespace ZEL::Platform

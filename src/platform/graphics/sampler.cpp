#include "platform/graphics/sampler.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>
#include <libyuv/planar_functions.h>

#include "platform/graphics/pixel_rows.h"

namespace ZEL::Platform {
namespace {

constexpr int kWeightBits = 8;

/// As `Walk` counts. No picture is large enough for the limit to matter.
int ToFixed(double value) {
    constexpr double kLimit = 1 << 14;
    return static_cast<int>(
        std::lrint((std::isnan(value) ? 0 : std::clamp(value, -kLimit, kLimit)) * (1 << kWalkBits)));
}

/// A position along one axis: the pixel to take, and how much of the next one to mix in.
struct Tap {
    int index;
    int weight;  ///< In 256ths.
};

/// Nearest takes the pixel that a position lies in; linear starts from the last pixel centre before it.
int TapPosition(double position, Filter filter) {
    constexpr double kHalfWeight = 0.5 / (1 << kWeightBits);
    return ToFixed(filter == Filter::Linear ? position - 0.5 + kHalfWeight : position);
}

Tap TapAt(int position, int size) {
    position = std::clamp(position, 0, (size - 1) << kWalkBits);
    return {position >> kWalkBits, position >> (kWalkBits - kWeightBits) & 255};
}

/// A pixel and its right neighbour. After the last column that is whatever follows, with weight 0.
__m128i LoadPair(const Pixel* pixel) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel));
}

/// Eight channels of 16 bits, each `weight` 256ths of the way from `a` to `b`.
__m128i Mix(__m128i a, __m128i b, __m128i weight) {
    const __m128i base = _mm_add_epi16(_mm_slli_epi16(a, kWeightBits), _mm_set1_epi16(1 << (kWeightBits - 1)));
    return _mm_srli_epi16(_mm_add_epi16(base, _mm_mullo_epi16(_mm_sub_epi16(b, a), weight)), kWeightBits);
}

/// Two pixels, each mixed from a pair, as 16-bit channels.
__m128i MixPairs(const Pixel* first, const Pixel* second, __m128i weights) {
    const __m128i lefts_then_rights = _mm_unpacklo_epi32(LoadPair(first), LoadPair(second));
    const __m128i zero = _mm_setzero_si128();
    return Mix(_mm_unpacklo_epi8(lefts_then_rights, zero), _mm_unpackhi_epi8(lefts_then_rights, zero), weights);
}

Pixel FirstPixel(__m128i channels) {
    return _mm_cvtsi128_si32(_mm_packus_epi16(channels, channels));
}

void StretchRow(const Pixel* row, const int* columns, const std::array<uint16_t, 4>* weights, int count, Pixel* out) {
    const auto two = [&](int x) {
        const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + x));
        return MixPairs(row + columns[x], row + columns[x + 1], both);
    };
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(two(x), two(x + 2)));
    }
    for (; x < count; ++x) {
        out[x] = FirstPixel(MixPairs(row + columns[x], row + columns[x], _mm_set1_epi16(weights[x][0])));
    }
}

/// Two pixels at a time, each mixed from four. The arrays have room for an even count.
void MixWalk(const Pixel* source, int width, const int* offsets, const uint32_t* fractions, int count, Pixel* out) {
    for (int x = 0; x < count; x += 2) {
        const __m128i both = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(fractions + x));
        const __m128i doubled = _mm_unpacklo_epi16(both, both);
        const __m128i across = _mm_shuffle_epi32(doubled, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128i down = _mm_shuffle_epi32(doubled, _MM_SHUFFLE(3, 3, 1, 1));
        const auto upper = [&](int i) { return source + offsets[i]; };
        // The last row has none below it, and gives that no weight.
        const auto lower = [&](int i) { return upper(i) + (fractions[i] >> 16 != 0 ? width : 0); };
        const __m128i mixed =
            Mix(MixPairs(upper(x), upper(x + 1), across), MixPairs(lower(x), lower(x + 1), across), down);
        if (x + 1 < count) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(mixed, mixed));
        } else {
            out[x] = FirstPixel(mixed);
        }
    }
}

}  // namespace

Sampler::Sampler(const Picture& source, const Projection& projection, Filter filter)
    : _Source(source.Read()),
      _Projection(projection),
      _Filter(filter),
      _Step{ToFixed(projection.Step().x), ToFixed(projection.Step().y)} {}

void Sampler::Read(int y, Span span, Pixel* out) {
    if (!_Projection.IsUpright()) return _ReadTurned(y, span, out);
    if (_Columns.empty()) _PlanColumns(span);
    _ReadUpright(y, out);
}

void Sampler::_PlanColumns(Span span) {
    _Columns.reserve(span.Count());
    _Weights.reserve(span.Count());
    _Unstretched = true;
    for (int x = span.begin; x < span.end; ++x) {
        const Tap tap = TapAt(TapPosition(_Projection.SourceAt(x, 0).x, _Filter), _Source.width);
        const uint16_t weight = _Filter == Filter::Linear ? tap.weight : 0;
        if (weight != 0 || (!_Columns.empty() && tap.index != _Columns.back() + 1)) _Unstretched = false;
        _Columns.push_back(tap.index);
        _Weights.push_back({weight, weight, weight, weight});
    }
    const auto [first, last] = std::minmax({_Columns.front(), _Columns.back()});
    _Needed = {first, std::min(last + 2, _Source.width)};
    for (int& column : _Columns) column -= _Needed.begin;
    _Mixed.resize(_Needed.Count() + 1);
}

void Sampler::_ReadUpright(int y, Pixel* out) {
    const Tap tap = TapAt(TapPosition(_Projection.SourceAt(0, y).y, _Filter), _Source.height);
    const Pixel* row = PixelRow(_Source, tap.index) + _Needed.begin;
    if (_Filter == Filter::Linear && tap.weight != 0) {
        const auto* upper = reinterpret_cast<const uint8_t*>(row);
        libyuv::ARGBInterpolate(upper, 0, upper + _Source.stride[0], 0, reinterpret_cast<uint8_t*>(_Mixed.data()), 0,
                                _Needed.Count(), 1, tap.weight);
        row = _Mixed.data();
    }

    const int count = static_cast<int>(_Columns.size());
    const int* columns = _Columns.data();
    if (_Unstretched) {
        std::copy_n(row, count, out);
    } else if (_Filter == Filter::Linear) {
        StretchRow(row, columns, _Weights.data(), count, out);
    } else {
        GatherRow(out, count, row, columns);
    }
}

void Sampler::_ReadTurned(int y, Span span, Pixel* out) {
    const PointF start = _Projection.SourceAt(span.begin, y);
    const Walk walk{{TapPosition(start.x, _Filter), TapPosition(start.y, _Filter)}, _Step};
    TraceWalk(_Offsets.data(), _Fractions.data(), span.Count(), walk, {_Source.width, _Source.height});
    if (_Filter == Filter::Nearest) return GatherRow(out, span.Count(), PixelRow(_Source, 0), _Offsets.data());
    MixWalk(PixelRow(_Source, 0), _Source.width, _Offsets.data(), _Fractions.data(), span.Count(), out);
}

}  // namespace ZEL::Platform

/// The arithmetic of drawing, one row of `count` pixels at a time.
#pragma once

#include <cstdint>

#include "platform/graphics/pixel.h"

namespace ZEL::Platform {

/// Factors in 255ths; they may be more than 1.
struct Gain {
    uint16_t blue = 255;
    uint16_t green = 255;
    uint16_t red = 255;
    uint16_t alpha = 255;

    bool operator==(const Gain&) const = default;
};

void FillRow(Pixel* row, int count, Pixel colour);
void MakeRowOpaque(Pixel* row, int count);
void ModulateRow(Pixel* row, int count, const Gain& gain);

/// Stretches each colour channel from 0.18 .. 0.975 to the full range, and makes the pixels opaque.
void DefogRow(Pixel* row, int count);

/// These three lay premultiplied colour over the row. Colour beyond its alpha is added, up to white.
void LayOverRow(Pixel* row, int count, const Pixel* source);
void LayOverRow(Pixel* row, int count, Pixel colour);
/// Here no channel of `colour` may exceed its alpha.
void LayOverRow(Pixel* row, int count, Pixel colour, const uint32_t* coverage);

/// `row[x]` = `source[offsets[x]]`.
void GatherRow(Pixel* row, int count, const Pixel* source, const int* offsets);

/// A straight walk through a picture, in 65536ths of a pixel.
struct Walk {
    Point start;
    Point step;
};
constexpr int kWalkBits = 16;

/// For each step, kept inside a picture of `size`: the offset of its pixel, and how far into that it is in 256ths,
/// across in the low half of `fractions` and down in the high one.
void TraceWalk(int* offsets, uint32_t* fractions, int count, const Walk& walk, Size size);

/// One chroma row at twice the width, in sixteenths: interpolated across, and a quarter of the way from `near` to
/// `far`. Those have `count` samples, `step` bytes apart; `scratch` has room for `count` + 2.
void UpsampleChromaRow(int16_t* row, int count, const uint8_t* near, const uint8_t* far, int step, int16_t* scratch);

/// BT.601, limited range, from luma and upsampled chroma. The gain applies before the result is limited to a byte.
void ConvertYuvRow(Pixel* row, int count, const uint8_t* y, const int16_t* u, const int16_t* v, const Gain& gain);

}  // namespace ZEL::Platform

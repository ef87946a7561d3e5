/*
 * Fills, tints, blends, samples and converts rows of pixels, each with a plain loop handed to
 * `Vectorised`, which picks the AVX2 or the baseline build at run time. The loops share no state
 * and count in fixed point, except for the YUV conversion, which uses floats. A result that could
 * leave the byte range is clamped before it is packed, since the excess would spill into the next
 * channel. YUV takes two steps: `UpsampleChromaRow` produces sixteenths, and `ConvertYuvRow`
 * divides them out again.
 */
#include "platform/graphics/pixel_rows.h"

#include <algorithm>
#include <cmath>

namespace ZEL::Platform {
namespace {

// `flatten` inlines the loop into this function, so that its body is compiled for AVX2 too; a mere
// call would run the baseline code.
[[gnu::target("avx2"), gnu::flatten]] void WithAvx2(auto loop, auto... arguments) {
    loop(arguments...);
}

/// Builds the loop twice, and runs the faster one if the processor can. (The compiler's own way, `target_clones`,
/// exports the routines from the library and runs before a sanitizer is ready.)
void Vectorised(auto loop, auto... arguments) {
    __builtin_cpu_supports("avx2") ? WithAvx2(loop, arguments...) : loop(arguments...);
}

uint8_t* Bytes(Pixel* row) {
    return reinterpret_cast<uint8_t*>(row);
}

/// a x b / 255, rounded.
uint16_t Product(uint8_t a, uint8_t b) {
    // At most 255 x 255 + 128 = 65153, and adding its high byte gives 65407, so 16 bits suffice.
    // For 128 x 128 this is 16512, then 16576, and the high byte is 64, as 64.25 rounds to.
    const uint16_t scaled = a * b + 128;
    return static_cast<uint16_t>(scaled + (scaled >> 8)) >> 8;
}

/// The `Product` of all four channels, two at a time.
Pixel Scaled(Pixel pixel, uint32_t factor) {
    // Leaves 16 bits for each channel, so with a factor of at most 255 no product carries into its
    // neighbour. Alpha and green are shifted down for their turn and back up afterwards.
    constexpr uint32_t kEveryOther = 0x00FF00FF;
    const auto scale = [factor](uint32_t pair) {
        const uint32_t scaled = pair * factor + 0x00800080;
        return (scaled + (scaled >> 8 & kEveryOther)) >> 8 & kEveryOther;
    };
    return scale(pixel & kEveryOther) | scale(pixel >> 8 & kEveryOther) << 8;
}

// The sum is limited while still 16 bits wide: source 200 with alpha 128 over 255 makes 200 + 127
// = 327, which becomes 255 instead of wrapping.
uint8_t Over(uint8_t source, uint8_t source_alpha, uint8_t target) {
    return std::min<uint16_t>(source + Product(target, 255 - source_alpha), 255);
}

// Returns an unsigned word, so that callers can shift the result up to the alpha byte without
// touching a sign bit.
Pixel Level(int32_t value) {
    return std::min(std::max(value, 0), 255);
}

}  // namespace

void FillRow(Pixel* row, int count, Pixel colour) {
    Vectorised([=] {
        for (int x = 0; x < count; ++x) row[x] = colour;
    });
}

void MakeRowOpaque(Pixel* row, int count) {
    Vectorised([=] {
        for (int x = 0; x < count; ++x) row[x] |= kOpaque;
    });
}

void ModulateRow(Pixel* row, int count, const Gain& gain) {
    Vectorised([=] {
        constexpr int kBits = 12;
        // A factor of 255 becomes exactly 4096, which leaves levels unchanged. Even the largest
        // 16-bit factor, times a level of 255, stays within 32 bits.
        const auto fixed = [](int32_t factor) { return ((factor << kBits) + 127) / 255; };
        const auto scale = [](int32_t level, int32_t factor) {
            return Level((level * factor + (1 << (kBits - 1))) >> kBits);
        };
        const int32_t blue = fixed(gain.blue), green = fixed(gain.green), red = fixed(gain.red),
                      alpha = fixed(gain.alpha);
        for (int x = 0; x < count; ++x) {
            const Pixel pixel = row[x];
            row[x] = scale(pixel & 255, blue) | scale(pixel >> 8 & 255, green) << 8 |
                     scale(pixel >> 16 & 255, red) << 16 | scale(pixel >> 24, alpha) << 24;
        }
    });
}

void DefogRow(Pixel* row, int count) {
    Vectorised([=] {
        constexpr double kHaze = 0.18;
        constexpr double kAirLight = 0.88;
        constexpr int kBits = 16;
        constexpr auto kSlope = static_cast<int32_t>((1 << kBits) / (1 - kHaze / kAirLight));
        // Holds the black point, 45.9 levels, and half a unit for rounding. Level 46 and below
        // come out as 0, 128 as 103, and 249 and above as 255; negative results are left to
        // `Level`.
        constexpr auto kOffset = static_cast<int32_t>((1 << (kBits - 1)) - kHaze * 255 * kSlope);
        const auto stretch = [](int32_t level) { return Level((level * kSlope + kOffset) >> kBits); };
        for (int x = 0; x < count; ++x) {
            const Pixel pixel = row[x];
            row[x] = stretch(pixel & 255) | stretch(pixel >> 8 & 255) << 8 | stretch(pixel >> 16 & 255) << 16 | kOpaque;
        }
    });
}

void LayOverRow(Pixel* row, int count, const Pixel* source) {
    Vectorised([=] {
        uint8_t* target = Bytes(row);
        const auto* from = reinterpret_cast<const uint8_t*>(source);
        for (int x = 0; x < count; ++x, target += kPixelBytes, from += kPixelBytes) {
            // Byte 3 is alpha. It is blended like the colours, so the target's own alpha builds up
            // as well.
            for (int c = 0; c < kPixelBytes; ++c) target[c] = Over(from[c], from[3], target[c]);
        }
    });
}

void LayOverRow(Pixel* row, int count, Pixel colour) {
    Vectorised([=] {
        uint8_t* target = Bytes(row);
        for (int x = 0; x < count; ++x, target += kPixelBytes) {
            // Narrowing to a byte picks the channel: blue for `c` = 0, alpha for 3.
            for (int c = 0; c < kPixelBytes; ++c) target[c] = Over(colour >> 8 * c, colour >> 24, target[c]);
        }
    });
}

void LayOverRow(Pixel* row, int count, Pixel colour, const uint32_t* coverage) {
    Vectorised([=] {
        for (int x = 0; x < count; ++x) {
            // Coverage runs from 0 to 255. Scaling keeps every channel of `ink` within its alpha,
            // and the target is scaled to at most 255 less that alpha, so the plain addition of
            // whole words cannot carry between channels.
            const Pixel ink = Scaled(colour, coverage[x]);
            row[x] = ink + Scaled(row[x], 255 - (ink >> 24));
        }
    });
}

void GatherRow(Pixel* row, int count, const Pixel* source, const int* offsets) {
    // The pointers are parameters, not captures, so that `__restrict` can promise the compiler
    // that writing `out` never changes `in`. The two rows must therefore not overlap.
    const auto gather = [=](Pixel* __restrict out, const Pixel* __restrict in) {
        for (int x = 0; x < count; ++x) out[x] = in[offsets[x]];
    };
    Vectorised(gather, row, source);
}

void TraceWalk(int* offsets, uint32_t* fractions, int count, const Walk& walk, Size size) {
    Vectorised([=] {
        // Limiting to the last pixel's start, not its end, makes the fraction 0 there, so a
        // neighbour beyond the edge gets no weight. The shift fits an int for sizes up to 32768.
        const Point last{(size.width - 1) << kWalkBits, (size.height - 1) << kWalkBits};
        for (int i = 0; i < count; ++i) {
            const int x = std::min(std::max(walk.start.x + i * walk.step.x, 0), last.x);
            const int y = std::min(std::max(walk.start.y + i * walk.step.y, 0), last.y);
            // Rows are taken to be `size.width` pixels apart, so the picture must be packed. An x
            // of 2.5 pixels is 163840: column 2, fraction 128.
            offsets[i] = (y >> kWalkBits) * size.width + (x >> kWalkBits);
            fractions[i] = (x >> 8 & 255) | (y >> 8 & 255) << 16;
        }
    });
}

void UpsampleChromaRow(int16_t* row, int count, const uint8_t* near, const uint8_t* far, int step, int16_t* scratch) {
    Vectorised([=] {
        // Two loops, since the vectoriser needs to know the step.
        if (step == 1) {
            for (int x = 0; x < count; ++x) scratch[x + 1] = 3 * near[x] + far[x];
        } else {
            for (int x = 0; x < count; ++x) scratch[x + 1] = 3 * near[2 * x] + far[2 * x];
        }
        // The samples sit one place to the right, leaving room at both ends to repeat the
        // outermost ones. The loop below then needs no special case for the edges.
        scratch[0] = scratch[1];
        scratch[count + 1] = scratch[count];
        for (int x = 0; x < count; ++x) {
            // Each sample yields two, leaning a quarter towards the left and the right neighbour.
            // The weights add up to 16, so the largest value is 4080 and fits 16 bits.
            row[2 * x] = 3 * scratch[x + 1] + scratch[x];
            row[2 * x + 1] = 3 * scratch[x + 1] + scratch[x + 2];
        }
    });
}

void ConvertYuvRow(Pixel* row, int count, const uint8_t* y, const int16_t* u, const int16_t* v, const Gain& gain) {
    Vectorised([=] {
        constexpr float kLuma = 1.1644F, kRedV = 1.596F, kGreenU = 0.3918F, kGreenV = 0.813F, kBlueU = 2.0172F;
        constexpr float kSixteenth = 1.0F / 16;
        const float red = gain.red / 255.0F, green = gain.green / 255.0F, blue = gain.blue / 255.0F;
        // One alpha serves the whole row and is not multiplied into the colours; they are
        // premultiplied only if the gain's colour factors already include it.
        const Pixel alpha = Level(gain.alpha) << 24;
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): what is negative becomes 0 anyway, and `lround` is a call.
        const auto level = [](float value) { return Level(static_cast<int32_t>(value + 0.5F)); };
        for (int x = 0; x < count; ++x) {
            const float luma = kLuma * (y[x] - 16);
            const float cb = u[x] - 128 * 16;
            const float cr = v[x] - 128 * 16;
            // Keeping the excess until after the gain preserves highlights: luma 255 without
            // colour is about 278, and a gain of 128 makes that 140, where limiting first would
            // give 128.
            row[x] = level(blue * (luma + kBlueU * kSixteenth * cb)) |
                     level(green * (luma - kGreenU * kSixteenth * cb - kGreenV * kSixteenth * cr)) << 8 |
                     level(red * (luma + kRedV * kSixteenth * cr)) << 16 | alpha;
        }
    });
}

}  // namespace ZEL::Platform

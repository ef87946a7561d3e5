/*
 * Unpacks blend rules from a word and applies them to rows of pixels with 8 bits a channel.
 * `Unpack` turns away codes without a name, since `Weight` uses the factor as a table index
 * unchecked. `BlendRow` splits each pixel into channels and passes them through `Apply`, the top
 * byte by the alpha rule and the others by the colour rule.
 */
#include "platform/graphics/blend.h"

#include <algorithm>

#include "platform/graphics/pixel_rows.h"

namespace ZEL::Platform {
namespace {

/// One channel of a pixel, with that pixel's alpha.
struct Channel {
    int level;
    int alpha;
};

// Reads only the low twelve bits. 0x621 is Add, One, InverseSourceAlpha, the rule in
// `kPremultipliedOver`. Codes begin at 1, so a zero in any place gives none.
std::optional<Blend::Rule> UnpackRule(uint32_t bits) {
    using enum Blend::Factor;
    const Blend::Rule rule{static_cast<Blend::Factor>(bits >> 4 & 15), static_cast<Blend::Factor>(bits >> 8 & 15),
                           static_cast<Blend::Operation>(bits & 15)};
    const auto named = [](Blend::Factor factor) { return factor >= Zero && factor <= InverseTargetAlpha; };
    if (!named(rule.source) || !named(rule.target)) return std::nullopt;
    if (rule.operation < Blend::Operation::Add || rule.operation > Blend::Operation::Maximum) return std::nullopt;
    return rule;
}

int Weight(Blend::Factor factor, Channel source, Channel target) {
    // The factors come in pairs, a value and its inverse.
    const int values[] = {0, source.level, source.alpha, target.level, target.alpha};
    // InverseSourceAlpha is 6, so its index is 5: odd, with half 2, hence 255 minus the source's
    // alpha. One has index 1, the inverse of 0, hence 255.
    const int index = static_cast<int>(factor) - static_cast<int>(Blend::Factor::Zero);
    return index % 2 == 0 ? values[index / 2] : 255 - values[index / 2];
}

int Apply(const Blend::Rule& rule, Channel source, Channel target) {
    using enum Blend::Operation;
    if (rule.operation == Minimum) return std::min(source.level, target.level);
    if (rule.operation == Maximum) return std::max(source.level, target.level);
    const int ours = source.level * Weight(rule.source, source, target);
    const int theirs = target.level * Weight(rule.target, source, target);
    const int joined = rule.operation == Add        ? ours + theirs
                       : rule.operation == Subtract ? ours - theirs
                                                    : theirs - ours;
    // Weights are in 255ths, and 127 rounds to the nearest. Level 100 with alpha 128 laid over 200
    // gives (100 * 255 + 200 * 127 + 127) / 255 = 200. The clamp catches sums above 255 and
    // negative differences.
    return std::clamp((joined + 127) / 255, 0, 255);
}

}  // namespace

std::optional<Blend> Blend::Unpack(uint32_t word) {
    const auto colour = UnpackRule(word);
    const auto alpha = UnpackRule(word >> 16);
    if (!colour || !alpha) return std::nullopt;
    return Blend{*colour, *alpha};
}

void BlendRow(Pixel* row, int count, const Pixel* source, const Blend& blend) {
    if (blend == kPremultipliedOver) return LayOverRow(row, count, source);

    for (int x = 0; x < count; ++x) {
        Pixel result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const auto channel = [shift](Pixel pixel) {
                return Channel{static_cast<int>(pixel >> shift & 255), static_cast<int>(pixel >> 24)};
            };
            const Blend::Rule& rule = shift == 24 ? blend.alpha : blend.colour;
            result |= static_cast<Pixel>(Apply(rule, channel(source[x]), channel(row[x]))) << shift;
        }
        row[x] = result;
    }
}

}  // namespace ZEL::Platform

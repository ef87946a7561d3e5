#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/pixel.h"

namespace ZEL::Platform {

/// How a source pixel meets the target's: each is weighted by a factor, and an operation joins the two.
struct Blend {
    enum class Operation : uint8_t { Add = 1, Subtract, ReverseSubtract, Minimum, Maximum };
    enum class Factor : uint8_t {
        Zero = 1,
        One,
        SourceColour,
        InverseSourceColour,
        SourceAlpha,
        InverseSourceAlpha,
        TargetColour,
        InverseTargetColour,
        TargetAlpha,
        InverseTargetAlpha,
    };
    struct Rule {
        Factor source;
        Factor target;
        Operation operation = Operation::Add;

        bool operator==(const Rule&) const = default;
    };

    Rule colour;
    Rule alpha;

    /// From the colour rule in the low half and the alpha rule in the high one, each four bits of operation, source
    /// factor and target factor, lowest first. None when a code has no name.
    static std::optional<Blend> Unpack(uint32_t word);

    bool operator==(const Blend&) const = default;
};

constexpr Blend kPremultipliedOver{{Blend::Factor::One, Blend::Factor::InverseSourceAlpha},
                                   {Blend::Factor::One, Blend::Factor::InverseSourceAlpha}};

void BlendRow(Pixel* row, int count, const Pixel* source, const Blend& blend);

}  // namespace ZEL::Platform

#pragma once

#include <array>
#include <optional>

#include "platform/ffmpeg.h"
#include "platform/graphics/picture.h"

namespace ZEL::Platform {

/// The pixels of a frame in memory, when its format is one of ours (limited-range YUV, or BGRA).
std::optional<View> ViewOf(const AVFrame& frame);

/// Converts and scales whole pictures (BT.601, limited range, bilinear). It keeps its scratch memory from call to
/// call, so each user owns one and calls it from one thread at a time.
class Converter {
public:
    /// Stretches all of `source` over all of `target`.
    void Convert(const ConstView& source, const View& target);
    /// The same from a frame in memory of any pixel format. False when FFmpeg cannot read that format.
    [[nodiscard]] bool Convert(const AVFrame& source, const View& target);

private:
    /// Format, width and height of the source, then of the target.
    using ScalerKey = std::array<int, 6>;

    Picture _Resized;
    Scaler _Scaler;
    ScalerKey _ScalerKey{};
};

}  // namespace ZEL::Platform

#include "dirododiz/outputs/zel_output_encoding.h"

#include <utility>

#include "dirododiz/display/zel_layout.h"

namespace ZEL {

int64_t SourceBitRate(int64_t requested, const Demuxer::StreamParameters& input) {
    return requested >= 1 ? requested : input.bit_rate;
}

std::function<std::optional<int64_t>()> MeasuredSourceBitRate(int64_t requested, const Demuxer::StreamParameters& input,
                                                              std::function<Demuxer::StreamParameters()> describe) {
    if (requested >= 1 || input.bit_rate_measured) return {};
    return [describe = std::move(describe)]() -> std::optional<int64_t> {
        const Demuxer::StreamParameters now = describe();
        if (!now.bit_rate_measured) return std::nullopt;
        return now.bit_rate;
    };
}

EncodeOutPipeline::InitParameter ComposedParameter(int device_index, std::vector<uint64_t> handles,
                                                   const Demuxer::StreamParameters& major, int64_t bit_rate) {
    return {.device_index = device_index,
            .shared_handles = std::move(handles),
            .width = kCanvasSize.width,
            .height = kCanvasSize.height,
            .bit_rate = SourceBitRate(bit_rate, major),
            .frame_rate = major.frame_rate,
            .time_base = major.time_base};
}

}  // namespace ZEL

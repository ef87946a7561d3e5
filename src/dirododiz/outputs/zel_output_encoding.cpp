#include "dirododiz/outputs/zel_output_encoding.h"

#include <utility>

#include "dirododiz/display/zel_layout.h"

namespace ZEL {

namespace {

constexpr std::chrono::milliseconds kMeasurePoll{20};

}  // namespace

int64_t SourceBitRate(int64_t requested, const Demuxer::StreamParameters& input) {
    return requested >= 1 ? requested : input.bit_rate;
}

Demuxer::StreamParameters AwaitSourceBitRate(int64_t requested,
                                             const std::function<Demuxer::StreamParameters()>& describe,
                                             const std::function<bool(std::chrono::milliseconds)>& stopped) {
    const auto deadline = std::chrono::steady_clock::now() + kBitRateMeasuring;
    Demuxer::StreamParameters input = describe();
    while (requested < 1 && !input.bit_rate_measured && std::chrono::steady_clock::now() < deadline &&
           !stopped(kMeasurePoll)) {
        input = describe();
    }
    return input;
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

/// What an output is encoded with, from what a host asked and what the input is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "dirododiz/zel_encode_out_pipeline.h"
#include "zeldemuxer/zel_demuxer.h"

namespace ZEL {

/// The host's bit rate, or the input's when the host asked for one below 1. Every output goes through this, because the
/// encoder would read below 1 as constant quality.
int64_t SourceBitRate(int64_t requested, const Demuxer::StreamParameters& input);

/// For `EncodeOutPipeline::InitParameter::later_bit_rate`, when the host asked for the input's bit rate and the input
/// has not been measured yet: the measured rate once `describe` has it. The output begins at once at the rate that
/// `SourceBitRate` gives meanwhile, which is what the container states, so that it loses no picture while the rate is
/// measured. Empty when there is nothing to wait for.
std::function<std::optional<int64_t>()> MeasuredSourceBitRate(int64_t requested, const Demuxer::StreamParameters& input,
                                                              std::function<Demuxer::StreamParameters()> describe);

/// The composed pictures of a pool with these handles: at the canvas size, in the major stream's frame rate and time
/// base. Liveness, a start time, a frame-rate limit and the callbacks are the caller's to add.
EncodeOutPipeline::InitParameter ComposedParameter(int device_index, std::vector<uint64_t> handles,
                                                   const Demuxer::StreamParameters& major, int64_t bit_rate);

}  // namespace ZEL

/// What an output is encoded with, from what a host asked and what the input is.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "dirododiz/zel_encode_out_pipeline.h"
#include "zeldemuxer/zel_bit_rate_meter.h"
#include "zeldemuxer/zel_demuxer.h"

namespace ZEL {

/// The host's bit rate, or the input's when the host asked for one below 1. Every output goes through this, because the
/// encoder would read below 1 as constant quality.
int64_t SourceBitRate(int64_t requested, const Demuxer::StreamParameters& input);

/// How long an output that is to take its input's bit rate waits for that to be measured, once the input is open:
/// the meter's window, which began with the input's first packets, and a second for an input that is slow to start.
/// After that it takes what the container states.
constexpr std::chrono::microseconds kBitRateMeasuring = Demuxer::BitRateMeter::kWindow + std::chrono::seconds(1);

/// The input as `describe` gives it, once its bit rate has been measured or is not wanted. `stopped` waits for up to
/// the time given, and is true when the output is no longer wanted; the input is then returned as it is. Blocks for
/// up to `kBitRateMeasuring`.
Demuxer::StreamParameters AwaitSourceBitRate(int64_t requested,
                                             const std::function<Demuxer::StreamParameters()>& describe,
                                             const std::function<bool(std::chrono::milliseconds)>& stopped);

/// The composed pictures of a pool with these handles: at the canvas size, in the major stream's frame rate and time
/// base. Liveness, a start time, a frame-rate limit and the callbacks are the caller's to add.
EncodeOutPipeline::InitParameter ComposedParameter(int device_index, std::vector<uint64_t> handles,
                                                   const Demuxer::StreamParameters& major, int64_t bit_rate);

}  // namespace ZEL

#pragma once

#include <cstdint>

#include "dirododiz/display/zel_texture_pool.h"
#include "dirododiz/outputs/zel_output_timing.h"
#include "dirododiz/zel_encode_out_pipeline.h"

namespace ZEL {

/// Moves composed pictures from a pool to an output. One thread uses it.
class PictureFeed {
public:
    /// `parameter` is the record that `output` was made from.
    PictureFeed(TexturePool& pool, EncodeOutPipeline& output, const EncodeOutPipeline::InitParameter& parameter);

    /// Waits briefly for a picture and hands it on; false when none came. Of a live source it skips what exceeds
    /// `max_frame_rate`, with 0 for no limit. The picture goes back to the pool even when the output throws.
    bool MoveOne(uint32_t max_frame_rate = 0);

private:
    bool _Restamp(TextureAttributes& picture, uint32_t max_frame_rate);

    TexturePool& _Pool;
    EncodeOutPipeline& _Output;
    const AVRational _TimeBase;
    const bool _Live;
    LiveTimeline _Timeline;
    FrameRateLimit _Limit;
};

}  // namespace ZEL

#pragma once

#include <span>
#include <vector>

#include "dirododiz/playback/zel_playback_audio_device.h"
#include "platform/ffmpeg.h"

struct SwrContext;

namespace ZEL {

/// Converts frames of sound, whose format may change at any time, into a device's shape. For one thread at a time.
class AudioResampler {
public:
    explicit AudioResampler(AudioParams target) : _Target(target) {}

    /// The frame's sound, stretched as if it had `wanted` samples. Valid until the next call; empty, with the reason
    /// in FFmpeg's log, when it cannot be converted.
    std::span<const int16_t> convert(const AVFrame& frame, int wanted);

private:
    struct Source {
        int format = AV_SAMPLE_FMT_NONE;
        AudioParams params;
        uint64_t channel_mask = 0;

        bool operator==(const Source&) const = default;
    };

    static Source _sourceOf(const AVFrame& frame);
    static void _free(SwrContext* context);
    bool _prepare(const Source& source);

    const AudioParams _Target;
    Source _Source;
    Owned<SwrContext, _free> _Context;
    std::vector<int16_t> _Samples;
};

}  // namespace ZEL

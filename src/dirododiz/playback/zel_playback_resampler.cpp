/*
 * Turns decoded frames into 16-bit samples at the target's rate and channel count, through one
 * resampling context kept between calls. `convert` first lets `_prepare` rebuild that context if
 * the frame's format has changed. It then stretches or shrinks the sound and returns a view of
 * `_Samples`, which the next call overwrites.
 */
#include "dirododiz/playback/zel_playback_resampler.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace ZEL {
namespace {

/// Room for the samples that the filter held back from the frame before.
constexpr int kSpareSamples = 256;

}  // namespace

std::span<const int16_t> AudioResampler::convert(const AVFrame& frame, int wanted) {
    if (!_prepare(_sourceOf(frame))) return {};
    const auto at_target_rate = [&](int samples) {
        return static_cast<int>(int64_t{samples} * _Target.freq / frame.sample_rate);
    };
    // Both arguments count output samples: the correction, and the distance it is spread over. For
    // 1024 samples at 44100 Hz, 1034 wanted and a target of 48000 Hz they are 10 and 1125, and
    // `room` becomes 1381.
    if (wanted != frame.nb_samples &&
        swr_set_compensation(_Context.get(), at_target_rate(wanted - frame.nb_samples), at_target_rate(wanted)) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "swr_set_compensation() failed\n");
        return {};
    }

    const int room = at_target_rate(wanted) + kSpareSamples;
    _Samples.resize(static_cast<size_t>(room) * _Target.channels);
    auto* output = reinterpret_cast<uint8_t*>(_Samples.data());
    const int converted =
        swr_convert(_Context.get(), &output, room, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0) {
        av_log(nullptr, AV_LOG_ERROR, "swr_convert() failed\n");
        return {};
    }
    // A full buffer may have left output behind in the context. Dropping the context discards that
    // rest, and the next call builds a new one.
    if (converted == room) {
        av_log(nullptr, AV_LOG_WARNING, "audio buffer is probably too small\n");
        _Context.reset();
    }
    return {_Samples.data(), static_cast<size_t>(converted) * _Target.channels};
}

AudioResampler::Source AudioResampler::_sourceOf(const AVFrame& frame) {
    const AVChannelLayout& layout = frame.ch_layout;
    return {.format = frame.format,
            .params = {frame.sample_rate, layout.nb_channels},
            .channel_mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0};
}

void AudioResampler::_free(SwrContext* context) {
    swr_free(&context);
}

bool AudioResampler::_prepare(const Source& source) {
    if (_Context && source == _Source) return true;
    AVChannelLayout from{};
    AVChannelLayout to{};
    // A mask of zero, as `_sourceOf` gives for layouts not in native order, or one that disagrees
    // with the channel count, gives way to the default layout for that count.
    if (av_channel_layout_from_mask(&from, source.channel_mask) < 0 || from.nb_channels != source.params.channels) {
        av_channel_layout_default(&from, source.params.channels);
    }
    av_channel_layout_default(&to, _Target.channels);

    const auto format = static_cast<AVSampleFormat>(source.format);
    SwrContext* context = nullptr;
    swr_alloc_set_opts2(&context, &to, AV_SAMPLE_FMT_S16, _Target.freq, &from, format, source.params.freq, 0, nullptr);
    _Context.reset(context);
    _Source = source;
    if (_Context && swr_init(_Context.get()) >= 0) return true;

    av_log(nullptr, AV_LOG_ERROR,
           "Cannot create sample rate converter for conversion of %d Hz %s %d channels to %d Hz %s %d channels!\n",
           source.params.freq, av_get_sample_fmt_name(format), source.params.channels, _Target.freq,
           av_get_sample_fmt_name(AV_SAMPLE_FMT_S16), _Target.channels);
    _Context.reset();
    return false;
}

}  // namespace ZEL

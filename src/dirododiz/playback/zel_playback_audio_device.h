#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ZEL {

/// Volumes run from 0 to this.
constexpr int kFullVolume = 100;

/// The shape of interleaved 16-bit sound.
struct AudioParams {
    int freq = 0;
    int channels = 0;

    bool operator==(const AudioParams&) const = default;
};

/// The shapes to ask a device for, best first: other channel counts, then the same again at each lower usual rate.
std::vector<AudioParams> audioFallbacks(AudioParams wanted);

/// One stream into the default sound card. Any number can be open, and none disturbs the host's own use of SDL.
class AudioDevice {
public:
    /// Fills a buffer, which holds silence at first. Runs on the device's thread.
    using Callback = std::function<void(std::span<int16_t> samples)>;

    /// Opens the device, silent, in the nearest shape that it takes; "SDL_AUDIO_CHANNELS" overrides the channel count.
    /// Null, with the reason in FFmpeg's log, when there is no sound card.
    static std::unique_ptr<AudioDevice> audioOpen(AudioParams wanted);
    /// Returns once a running callback has ended.
    ~AudioDevice();

    void start(Callback callback);

    const AudioParams& params() const { return _Params; }
    /// The length of one callback's sound.
    double bufferSeconds() const { return _BufferSeconds; }

    /// Adds `source` to `target`, which is as long, at that volume.
    static void mix(std::span<const int16_t> source, int volume, int16_t* target);

private:
    AudioDevice() = default;
    bool _tryOpen(AudioParams wanted);
    static void _sdlAudioCallback(void* self, uint8_t* bytes, int size);

    uint32_t _Id = 0;
    AudioParams _Params;
    double _BufferSeconds = 0;
    Callback _Callback;
};

}  // namespace ZEL

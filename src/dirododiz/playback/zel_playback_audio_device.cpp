/*
 * Opens an SDL playback device and feeds it 16-bit samples from a callback. audioOpen walks
 * through the shapes from audioFallbacks until _tryOpen succeeds, and the device then stays paused
 * until start. From there SDL calls _sdlAudioCallback on its own thread, which passes the buffer
 * on to the stored callback. One mutex for the whole process covers SDL's initialization and the
 * opening and closing of devices.
 */
#include "dirododiz/playback/zel_playback_audio_device.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include <SDL.h>

#include "platform/ffmpeg.h"
#include "zelcommon/zel_exception.h"

namespace ZEL {
namespace {

/// The channel count to try after the count that is the index has been refused; 0 for none.
constexpr int kNextChannels[] = {0, 0, 1, 6, 2, 6, 4, 6};
constexpr int kUsualRates[] = {192000, 96000, 48000, 44100};

constexpr unsigned kMinBufferSamples = 512;
constexpr unsigned kMaxBufferSamples = 32768;
constexpr unsigned kMaxCallbacksPerSecond = 30;

/// SDL does not guard its table of open devices.
std::mutex& deviceTableMutex() {
    static std::mutex mutex;
    return mutex;
}

bool initGlobals() {
    // SDL would otherwise take SIGINT and SIGTERM away from the host.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    av_log(nullptr, AV_LOG_FATAL, "Could not initialize SDL - %s\n", SDL_GetError());
    return false;
}

}  // namespace

// For 48000 Hz stereo this gives 48000/2, 48000/1, 44100/2 and 44100/1. Rates at or above the
// wanted one are not added.
std::vector<AudioParams> audioFallbacks(AudioParams wanted) {
    std::vector<int> rates{wanted.freq};
    std::copy_if(std::begin(kUsualRates), std::end(kUsualRates), std::back_inserter(rates),
                 [&](int rate) { return rate < wanted.freq; });

    constexpr int kLastEntry = std::size(kNextChannels) - 1;
    std::vector<AudioParams> shapes;
    for (const int rate : rates) {
        // Counts above 7 share the last entry, so 8 is followed by 6, 4, 2 and 1. From 3 or 5 the
        // next try is 6.
        for (int channels = wanted.channels; channels > 0; channels = kNextChannels[std::min(channels, kLastEntry)]) {
            shapes.push_back({rate, channels});
        }
    }
    return shapes;
}

std::unique_ptr<AudioDevice> AudioDevice::audioOpen(AudioParams wanted) {
    // Text that is not a number becomes 0 and is refused by the check below.
    if (const char* channels = SDL_getenv("SDL_AUDIO_CHANNELS")) wanted.channels = std::atoi(channels);
    if (wanted.freq <= 0 || wanted.channels <= 0) {
        av_log(nullptr, AV_LOG_ERROR, "Invalid sample rate or channel count!\n");
        return nullptr;
    }

    // SDL is given this object's address as user data, so it must stay in place; returning the
    // unique_ptr moves only the pointer.
    std::unique_ptr<AudioDevice> device(new AudioDevice);
    std::lock_guard lock(deviceTableMutex());
    if (!initGlobals()) return nullptr;
    for (const AudioParams& shape : audioFallbacks(wanted)) {
        if (device->_tryOpen(shape)) return device;
        av_log(nullptr, AV_LOG_WARNING, "SDL_OpenAudio (%d channels, %d Hz): %s\n", shape.channels, shape.freq,
               SDL_GetError());
    }
    av_log(nullptr, AV_LOG_ERROR, "No more combinations to try, audio open failed\n");
    return nullptr;
}

AudioDevice::~AudioDevice() {
    // The id is still 0 when no shape was accepted, and there is nothing to close.
    if (_Id == 0) return;
    std::lock_guard lock(deviceTableMutex());
    SDL_CloseAudioDevice(_Id);
}

void AudioDevice::start(Callback callback) {
    // Stored before the device is unpaused, because SDL may call back at once.
    _Callback = std::move(callback);
    SDL_PauseAudioDevice(_Id, 0);
}

void AudioDevice::mix(std::span<const int16_t> source, int volume, int16_t* target) {
    // Volume is scaled to SDL's range, where 128 is full: 50 becomes 64.
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(target), reinterpret_cast<const Uint8*>(source.data()), AUDIO_S16SYS,
                       source.size_bytes(), SDL_MIX_MAXVOLUME * volume / kFullVolume);
}

bool AudioDevice::_tryOpen(AudioParams wanted) {
    // Twice the power of two at or below freq / 30 keeps callbacks under 30 a second: 48000 gives
    // 1600, then 1024, then 2048 samples, about 43 ms.
    const unsigned samples = 2 * std::bit_floor(wanted.freq / kMaxCallbacksPerSecond);
    const SDL_AudioSpec request{
        .freq = wanted.freq,
        .format = AUDIO_S16SYS,
        .channels = static_cast<Uint8>(std::min(wanted.channels, UINT8_MAX)),
        .samples = static_cast<Uint16>(std::clamp(samples, kMinBufferSamples, kMaxBufferSamples)),
        .callback = _sdlAudioCallback,
        .userdata = this};
    SDL_AudioSpec granted{};
    // SDL may change the rate and the channel count but not the format, so samples stay 16-bit.
    // The granted values are the ones kept.
    _Id = SDL_OpenAudioDevice(nullptr, 0, &request, &granted,
                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (_Id == 0) return false;
    _Params = {granted.freq, granted.channels};
    _BufferSeconds = static_cast<double>(granted.samples) / granted.freq;
    return true;
}

void AudioDevice::_sdlAudioCallback(void* self, uint8_t* bytes, int size) {
    // Whatever the callback leaves unwritten is heard as silence.
    std::fill_n(bytes, size, 0);
    try {
        static_cast<AudioDevice*>(self)->_Callback({reinterpret_cast<int16_t*>(bytes), size / sizeof(int16_t)});
    } catch (...) {
        // An exception must not unwind into SDL's C code.
        LogCurrentException("playback sound");
    }
}

}  // namespace ZEL

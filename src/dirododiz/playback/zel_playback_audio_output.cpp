#include "dirododiz/playback/zel_playback_audio_output.h"

#include <algorithm>

namespace ZEL {
namespace {

/// A device holds the buffer that it is playing and the one just filled.
constexpr int kDeviceBuffers = 2;
/// Sound that would be heard this much before its time waits, so that a gap in it is played as one.
constexpr double kMaxEarliness = 0.1;

}  // namespace

PlaybackAudioOutput::PlaybackAudioOutput(std::unique_ptr<AudioDevice> device, FrameQueue& frames,
                                         Guarded<PlaybackTimeline>& timeline, int volume)
    : _Frames(frames),
      _Timeline(timeline),
      _Volume(volume),
      _Params(device->params()),
      _BufferSeconds(device->bufferSeconds()),
      _Resampler(_Params),
      _Synchronizer(_BufferSeconds),
      _Device(std::move(device)) {}

void PlaybackAudioOutput::start() {
    _Device->start([this](std::span<int16_t> buffer) { _fill(buffer); });
}

void PlaybackAudioOutput::_fill(std::span<int16_t> buffer) {
    const double now = monotonicSeconds();
    const SoundCue cue = _Timeline.With([&](const PlaybackTimeline& timeline) { return timeline.soundCue(now); });
    if (_Playing.serial != cue.serial || _Playing.isOverAt(cue.from)) _Rest = {};
    if (cue.silent) {
        // Sound that seeks and steps have left behind must not clog the queues.
        _peekUnplayed(cue, now);
        return;
    }

    const size_t written = _write(buffer, cue, now);
    if (written == 0) return _Timeline.With([&](PlaybackTimeline& timeline) { timeline.soundStopped(now); });
    const double buffer_end =
        _Playing.pts + _Playing.duration - _secondsOf(_Rest.size()) + _secondsOf(buffer.size() - written);
    const double heard = buffer_end - kDeviceBuffers * _BufferSeconds;
    _Timeline.With([&](PlaybackTimeline& timeline) { timeline.soundPlayed(cue.serial, heard, now); });
}

/// Returns how many samples there were to write.
size_t PlaybackAudioOutput::_write(std::span<int16_t> buffer, const SoundCue& cue, double now) {
    // Waiting any longer for the decoder would let the device run dry.
    const double deadline = now + _BufferSeconds / 2;
    size_t written = 0;
    while (written < buffer.size()) {
        const double due = cue.master + _BufferSeconds + _secondsOf(written);
        if (_Rest.empty() && !_audioDecodeFrame(cue, due, deadline)) break;
        const auto piece = _Rest.first(std::min(_Rest.size(), buffer.size() - written));
        if (_Volume >= kFullVolume) {
            std::copy(piece.begin(), piece.end(), &buffer[written]);
        } else {
            AudioDevice::mix(piece, _Volume, &buffer[written]);
        }
        written += piece.size();
        _Rest = _Rest.subspan(piece.size());
    }
    if (written == 0) {
        const QueuedFrame* next = _Frames.peek(cue.serial);
        if (next && next->isEnd()) _FinishedSerial = cue.serial;
    }
    return written;
}

/// Makes the next frame ready in `_Rest`. False when there is nothing to be heard at the time `due`.
bool PlaybackAudioOutput::_audioDecodeFrame(const SoundCue& cue, double due, double deadline) {
    const QueuedFrame* next = _peekUnplayed(cue, deadline);
    if (!next || next->isEnd()) return false;
    const double earliness = next->time.pts - due;
    if (earliness > kMaxEarliness && earliness < kNoSyncThreshold) return false;

    const QueuedFrame sound = _Frames.next();
    const AVFrame& frame = *sound.frame.Get();
    _Playing = sound.time;
    const int wanted = _Synchronizer.synchronizeAudio(frame.nb_samples, frame.sample_rate, cue.diff, _Playing.pts);
    _Rest = _Resampler.convert(frame, wanted);
    return !_Rest.empty();
}

const QueuedFrame* PlaybackAudioOutput::_peekUnplayed(const SoundCue& cue, double deadline) {
    while (true) {
        const QueuedFrame* next = _Frames.peek(cue.serial, toDuration(deadline - monotonicSeconds()));
        if (!next || next->isEnd()) return next;
        // Far earlier sound lies behind a break in the time stamps, and is still to come.
        if (!next->time.isOverAt(cue.from) || cue.from - next->time.pts >= kNoSyncThreshold) return next;
        _Frames.next();
    }
}

double PlaybackAudioOutput::_secondsOf(size_t samples) const {
    return static_cast<double>(samples) / _Params.channels / _Params.freq;
}

}  // namespace ZEL

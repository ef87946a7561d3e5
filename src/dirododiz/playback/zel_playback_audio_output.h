#pragma once

#include <atomic>
#include <memory>
#include <span>

#include "dirododiz/playback/zel_playback_queues.h"
#include "dirododiz/playback/zel_playback_resampler.h"
#include "dirododiz/playback/zel_playback_timeline.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {

/// Plays a queue's sound as the timeline directs, and tells the timeline what is being heard. It works on the device's
/// thread from `start` until it is destroyed, which must be before the queue and the timeline are.
class PlaybackAudioOutput {
public:
    PlaybackAudioOutput(std::unique_ptr<AudioDevice> device, FrameQueue& frames, Guarded<PlaybackTimeline>& timeline,
                        int volume);

    void start();

    /// Whether all the sound of this serial has been played. From any thread.
    bool hasFinished(int serial) const { return _FinishedSerial == serial; }

private:
    using SoundCue = PlaybackTimeline::SoundCue;

    void _fill(std::span<int16_t> buffer);
    size_t _write(std::span<int16_t> buffer, const SoundCue& cue, double now);
    bool _audioDecodeFrame(const SoundCue& cue, double due, double deadline);
    const QueuedFrame* _peekUnplayed(const SoundCue& cue, double deadline);
    double _secondsOf(size_t samples) const;

    FrameQueue& _Frames;
    Guarded<PlaybackTimeline>& _Timeline;
    const int _Volume;
    const AudioParams _Params;
    const double _BufferSeconds;
    AudioResampler _Resampler;
    AudioSynchronizer _Synchronizer;

    FrameTime _Playing;
    std::span<const int16_t> _Rest;  ///< What the device has not yet had of that frame.
    std::atomic<int> _FinishedSerial = -1;
    std::unique_ptr<AudioDevice> _Device;
};

}  // namespace ZEL

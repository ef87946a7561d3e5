#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dirododiz/playback/zel_playback_audio_output.h"
#include "dirododiz/playback/zel_playback_decoder.h"
#include "dirododiz/playback/zel_playback_file.h"
#include "zelcommon/zel_exception.h"

namespace ZEL {

/// Plays one file: reads it, decodes it, sounds it, and says which picture is due. It does not draw.
///
/// A reactor either leads, on a refresh thread of its own (`play`), or follows one that does (`follow`), pausing,
/// stepping and seeking with it. Pause, step and seek may be asked for from any thread and never block; after the end
/// of playback they have no effect.
class PlayerPlaybackReactor {
public:
    /// Counted from the file's first picture.
    using Moment = PlaybackTimeline::Moment;

    /// The callbacks may be empty, and run with no lock held.
    struct Options {
        bool needsPicture = true;  ///< A follower may do without, and be only heard.
        bool sound = true;
        int startupVolume = kFullVolume;

        /// On the refresh thread, about every 10 ms from the first picture on, also while paused.
        std::function<void(const QueuedFrame& picture, const Moment& moment)> onDisplay;
        /// Once, as the refresh thread's last act: after the last picture and sound, after an error, or on `stop`.
        std::function<void()> onEnd;
        /// What one of the threads or callbacks threw, which ends playback.
        StatusSink onError;
        /// Every video packet as it is read, on the read thread.
        PacketSink packetSink;
    };

    /// Opens the file and begins to decode it. Null, with the reason in FFmpeg's log, when it cannot be opened or has
    /// no picture that can be decoded, and needs one. Sound that cannot be played is left out.
    static std::unique_ptr<PlayerPlaybackReactor> videoOpen(const std::string& name, Options options);
    ~PlayerPlaybackReactor();

    /// Starts playing as the leader. Call once.
    void play();
    /// Starts or goes on playing as a follower, and returns the picture that goes with the leader's: none at first,
    /// the last one after the end. Never blocks. For one thread, which calls it with every display of the leader.
    const QueuedFrame& follow(const Moment& leader);
    /// Returns once all threads have ended. Not from a callback.
    void stop();

    void togglePause();
    /// Shows the next picture and stays paused.
    void stepFrame();
    void seekRelative(double seconds);
    /// Limited to 0 to 1; ignored when the ratio is not a number or the duration is unknown.
    void seekToRatio(double ratio);

    /// In seconds; 0 when unknown.
    double duration() const { return _File->facts().duration.value_or(0); }
    /// In seconds from the file's start.
    double position() const;
    bool hasSound() const { return _Sound != nullptr; }
    /// Paused on a picture, with no step or seek to serve.
    bool restsOnPicture() const {
        return _Timeline.With([](const PlaybackTimeline& timeline) { return timeline.restsOnPicture(); });
    }
    const Demuxer::StreamParameters& video() const { return _File->facts().video; }

private:
    explicit PlayerPlaybackReactor(Options options) : _Options(std::move(options)) {}

    bool _streamOpen(const std::string& name);
    bool _openVideo();
    void _openSound();
    void _startReading();
    void _runReporting(const std::function<void()>& body);
    void _abort();
    template <typename Request>
    void _request(Request request);

    void _readThread();
    void _restartStreams(double from);
    bool _queueNextPacket();
    bool _hasEnoughPackets();
    void _forEachDecoder(const std::function<void(PlaybackDecoder&)>& action);

    void _refreshLoop();
    void _adjustClockToInput();
    PlaybackTimeline::Verdict _takeDuePicture();
    bool _hasPlayedOut();
    int _serial() const;

    const Options _Options;
    Event _AbortRequest;
    Event _ContinueReading;
    std::unique_ptr<PlaybackFile> _File;
    Guarded<PlaybackTimeline> _Timeline;
    std::unique_ptr<PlaybackDecoder> _VideoDecoder;
    std::unique_ptr<PlaybackDecoder> _AudioDecoder;
    std::unique_ptr<PlaybackAudioOutput> _Sound;
    QueuedFrame _Shown;

    Thread _ReadThread;
    Thread _VideoThread;
    Thread _AudioThread;
    Thread _RefreshThread;
};

}  // namespace ZEL

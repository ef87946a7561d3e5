#pragma once

#include <optional>

#include "dirododiz/playback/zel_playback_clock.h"

namespace ZEL {

/// Where the playing of one file stands, and what is due: its clocks, pause, steps and seeks.
///
/// The master clock is the audio clock while sound is heard, and the external clock before, after and in gaps. After
/// the opening and after each seek the clocks stand, and the sound waits, until the first picture is there.
///
/// It only decides: it has no lock, no thread and no clock of its own. Times are seconds, in the file's time stamps.
class PlaybackTimeline {
public:
    /// What to do with the oldest picture that has not been shown.
    struct Verdict {
        enum class Action { Wait, Show, Drop };

        Action action = Action::Wait;
        double remaining = kNoTime;  ///< For `Wait`: the time until it is due, when that is known.
    };

    /// All that a second file needs to keep in step with this one.
    struct Moment {
        int serial = 0;
        double picture = 0;  ///< The time of the picture on show; the seek's target until there is one.
        double clock = 0;
        bool running = false;

        Moment shiftedBy(double seconds) const { return {serial, picture + seconds, clock + seconds, running}; }
    };

    /// What the sound output should play.
    struct SoundCue {
        int serial = 0;
        bool silent = true;
        double from = 0;        ///< Sound that ends before this is skipped.
        double master = 0;      ///< The master clock.
        double diff = kNoTime;  ///< How far the sound is ahead of the master clock, when it is not that clock itself.
    };

    /// Steps between time stamps above `max_frame_duration` are taken for breaks, not for long pictures.
    explicit PlaybackTimeline(double max_frame_duration = kNoSyncThreshold) : _MaxFrameDuration(max_frame_duration) {}

    // The owner's requests.
    void togglePause(double now);
    /// Pauses, and lets one more picture through.
    void stepFrame(double now);
    /// Replaces a request that the reader has not taken yet.
    void requestSeek(double target);

    // The reader's side.
    /// The target of a new request, which the reader must answer with `restart` or `abandonSeek`.
    std::optional<double> takeSeek();
    /// Playing begins anew at `from`. Returns the new serial.
    int restart(double from);
    void abandonSeek();

    // The pictures' side.
    Verdict videoRefresh(const FrameTime& current, const FrameTime* next, double now);
    /// Whether a picture just decoded is too late to be worth queueing.
    bool isLate(const FrameTime& picture, double now) const;
    /// Says that no picture of this serial will follow. True once the last has had its time, unless paused or seeking.
    bool finishPictures(int serial, double now);
    void adjustExternalClockSpeed(int fewest_packets, double now);

    // The sound's side.
    SoundCue soundCue(double now) const;
    void soundPlayed(int serial, double heard, double now);
    /// No sound is being heard: the external clock carries on from the audio clock.
    void soundStopped(double now);

    /// From now on the pictures follow the leader's, and the sound its clock; the leader's seeks become requests here.
    void follow(const Moment& leader, double now);

    int serial() const { return _Serial; }
    bool paused() const { return _Paused; }
    /// Paused, with no step or seek to serve.
    bool restsOnPicture() const { return _Paused && _Started && _Steps == 0 && !_SeekTarget; }
    bool awaitsFirstPicture() const { return !_Started; }
    /// The master clock; from a seek's request to its first picture, the target.
    double position(double now) const;
    Moment moment(double now) const;

private:
    double _getMasterClock(double now) const;
    void _setPaused(bool paused, double now);
    Verdict _judge(const FrameTime& current, const FrameTime* next, double now);
    Verdict _showInTurn(const FrameTime& current, const FrameTime* next, double now);
    Verdict _showWithLeader(const FrameTime& current, const FrameTime* next);
    Verdict _showOutOfTurn(const FrameTime& current, double now);

    double _MaxFrameDuration;
    PlaybackClock _AudioClock;
    PlaybackClock _VideoClock;
    PlaybackClock _ExternalClock;

    int _Serial = kFirstSerial - 1;
    double _From = 0;        ///< Where playing last began or was stepped to.
    bool _Started = false;   ///< This serial's first picture has come.
    FrameTime _Last;         ///< The picture whose turn came last.
    double _FrameTimer = 0;  ///< When that was due.
    double _ShownAt = 0;     ///< When a picture was last shown rather than dropped.

    bool _Paused = false;
    double _PausedAt = 0;
    int _Steps = 0;
    std::optional<double> _SeekTarget;  ///< Until the reader has answered the latest request.
    bool _SeekRequest = false;
    std::optional<Moment> _Leader;
};

}  // namespace ZEL

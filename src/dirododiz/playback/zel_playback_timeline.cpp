/*
 * Decides whether a decoded picture waits, is shown or is dropped, and tells the sound where to
 * start and what time to keep. Callers pass in the current time. The first picture after a restart
 * is shown at once and sets the clocks; later ones follow the master clock, or the leader's
 * picture. A seek runs from `requestSeek` through `takeSeek` to `restart`, whose new serial makes
 * older pictures and sound count for nothing.
 */
#include "dirododiz/playback/zel_playback_timeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ZEL {
namespace {

using Action = PlaybackTimeline::Verdict::Action;

/// A schedule that has fallen further behind than this starts again from now.
constexpr double kLateCatchUp = 0.1;
/// A machine that decodes too slowly makes every picture late, and must still show one this often.
constexpr double kLongestStill = 0.2;

}  // namespace

void PlaybackTimeline::togglePause(double now) {
    _Steps = 0;
    _setPaused(!_Paused, now);
}

void PlaybackTimeline::stepFrame(double now) {
    _setPaused(true, now);
    ++_Steps;
}

void PlaybackTimeline::requestSeek(double target) {
    _SeekTarget = target;
    _SeekRequest = true;
    _Steps = 0;
}

// Clears only the request. The target stays set, which holds pictures and sound back until
// `restart` or `abandonSeek`.
std::optional<double> PlaybackTimeline::takeSeek() {
    return std::exchange(_SeekRequest, false) ? _SeekTarget : std::nullopt;
}

int PlaybackTimeline::restart(double from) {
    abandonSeek();
    _From = from;
    _Started = false;
    _AudioClock.setAt(kNoTime, 0);
    return ++_Serial;
}

void PlaybackTimeline::abandonSeek() {
    // A newer seek may have been requested while the last one was served; its target must survive.
    if (!_SeekRequest) _SeekTarget.reset();
}

PlaybackTimeline::Verdict PlaybackTimeline::videoRefresh(const FrameTime& current, const FrameTime* next, double now) {
    if (current.serial != _Serial) return {Action::Drop};
    // A next picture from another serial counts as none, so it cannot cause this one to be
    // dropped.
    const Verdict verdict = _judge(current, next && next->serial == _Serial ? next : nullptr, now);
    if (verdict.action == Action::Show) _ShownAt = now;
    return verdict;
}

bool PlaybackTimeline::isLate(const FrameTime& picture, double now) const {
    if (!_Started || picture.serial != _Serial || (_Paused && !_Leader)) return false;
    if (now - _ShownAt > kLongestStill) return false;
    const double due = _Leader ? _Leader->picture : _getMasterClock(now);
    // A gap of `kNoSyncThreshold` or more is taken for a break in the timestamps, not for
    // lateness.
    return picture.isOverAt(due) && due - picture.pts < kNoSyncThreshold;
}

bool PlaybackTimeline::finishPictures(int serial, double now) {
    if (serial != _Serial || _SeekTarget) return false;
    // Without any picture, the sound must not wait for the first.
    if (!_Started) _showOutOfTurn({serial, _From, 0}, now);
    _Steps = 0;
    return !_Paused && now >= _FrameTimer + std::min(_Last.duration, kNoSyncThreshold);
}

void PlaybackTimeline::adjustExternalClockSpeed(int fewest_packets, double now) {
    if (_Paused || !std::isnan(_AudioClock.get(now))) return;
    _ExternalClock.setSpeed(checkExternalClockSpeed(_ExternalClock.speed(), fewest_packets), now);
}

PlaybackTimeline::SoundCue PlaybackTimeline::soundCue(double now) const {
    const double master = _getMasterClock(now);
    // Only a follower gets a difference to correct, positive when its sound is ahead. A leader's
    // sound is itself the master.
    return {.serial = _Serial,
            .silent = _Paused || !_Started || _SeekTarget,
            .from = _Leader && _Paused ? master : _From,
            .master = master,
            .diff = _Leader ? _AudioClock.get(now) - master : kNoTime};
}

void PlaybackTimeline::soundPlayed(int serial, double heard, double now) {
    if (serial != _Serial || _Paused) return;
    _AudioClock.setAt(heard, now);
    _ExternalClock.syncToSlave(_AudioClock, now);
}

void PlaybackTimeline::soundStopped(double now) {
    // The external clock must take over the sound's time before the audio clock is cleared, or the
    // master time could jump.
    _ExternalClock.setAt(_getMasterClock(now), now);
    _AudioClock.setAt(kNoTime, now);
}

void PlaybackTimeline::follow(const Moment& leader, double now) {
    // Compares with the serial followed so far, so this must come before `_Leader` is replaced.
    if (leader.serial != (_Leader ? _Leader->serial : kFirstSerial)) requestSeek(leader.picture);
    _Leader = leader;
    _setPaused(!leader.running, now);
    _ExternalClock.setAt(leader.clock, now);
}

double PlaybackTimeline::position(double now) const {
    return _SeekTarget.value_or(moment(now).clock);
}

PlaybackTimeline::Moment PlaybackTimeline::moment(double now) const {
    if (!_Started) return {_Serial, _From, _From, false};
    return {_Serial, _Last.pts, _getMasterClock(now), !_Paused && !_SeekTarget};
}

double PlaybackTimeline::_getMasterClock(double now) const {
    const double sound = _AudioClock.get(now);
    return _Leader || std::isnan(sound) ? _ExternalClock.get(now) : sound;
}

void PlaybackTimeline::_setPaused(bool paused, double now) {
    if (paused == _Paused) return;
    _Paused = paused;
    if (paused) {
        _PausedAt = now;
    } else {
        // Moves the schedule by the length of the pause. With the timer at 10.00, a pause from
        // 10.03 to 15.03 moves it to 15.00, so a picture of 0.04 s still has 0.01 s to go.
        _FrameTimer += now - _PausedAt;
    }
    for (PlaybackClock* clock : {&_AudioClock, &_VideoClock, &_ExternalClock}) clock->setPaused(paused, now);
}

PlaybackTimeline::Verdict PlaybackTimeline::_judge(const FrameTime& current, const FrameTime* next, double now) {
    // Comes first, so that a seek made while paused still shows its picture.
    if (!_Started) return _showOutOfTurn(current, now);
    if (_SeekTarget) return {Action::Wait};
    if (_Leader) return _showWithLeader(current, next);
    if (!_Paused) return _showInTurn(current, next, now);
    if (_Steps == 0) return {Action::Wait};
    --_Steps;
    _From = current.pts;
    return _showOutOfTurn(current, now);
}

PlaybackTimeline::Verdict PlaybackTimeline::_showInTurn(const FrameTime& current, const FrameTime* next, double now) {
    const double diff = _VideoClock.get(now) - _getMasterClock(now);
    const double delay = targetDelay(vpDuration(_Last, current, _MaxFrameDuration), diff, _MaxFrameDuration);
    if (now < _FrameTimer + delay) return {Action::Wait, _FrameTimer + delay - now};

    // Advances by the delay, not to `now`, so that small refresh delays do not add up: a picture
    // due at 10.04 but served at 10.045 leaves the timer at 10.04.
    _FrameTimer += delay;
    if (delay > 0 && now - _FrameTimer > kLateCatchUp) _FrameTimer = now;
    // After a seek into a break the clock is near enough to its end to be believed, and would hold the pictures back.
    if (current.pts - _Last.pts > _MaxFrameDuration) _ExternalClock.setAt(current.pts, now);
    _Last = current;
    _VideoClock.setAt(current.pts, now);
    _ExternalClock.syncToSlave(_VideoClock, now);
    // A dropped picture has still moved the clocks and `_Last`, so the next one is timed from it.
    const bool overtaken = next && now > _FrameTimer + vpDuration(current, *next, _MaxFrameDuration);
    return {overtaken ? Action::Drop : Action::Show};
}

PlaybackTimeline::Verdict PlaybackTimeline::_showWithLeader(const FrameTime& current, const FrameTime* next) {
    if (!current.hasBegunAt(_Leader->picture)) return {Action::Wait};
    _Last = current;
    // Picks the newest picture begun by the leader's time: of 1.00, 1.04 and 1.08 with the leader
    // at 1.04, the first is dropped and the second shown.
    return {next && next->hasBegunAt(_Leader->picture) ? Action::Drop : Action::Show};
}

PlaybackTimeline::Verdict PlaybackTimeline::_showOutOfTurn(const FrameTime& current, double now) {
    _Started = true;
    _Last = current;
    _FrameTimer = _PausedAt = now;
    _VideoClock.setAt(current.pts, now);
    _AudioClock.setAt(kNoTime, now);
    // A seek to 12.50 may land on a picture at 12.48; the sound and the external clock then start
    // at 12.50.
    _From = _Leader ? _Leader->clock : std::max(_From, current.pts);
    _ExternalClock.setAt(_From, now);
    return {Action::Show};
}

}  // namespace ZEL

/*
 * Plays one file with a thread for reading, one for each decoder and, after `play`, one that shows
 * pictures. The reader fills the decoders' packet queues; the refresh loop, or `follow` when
 * another playback sets the time, takes the pictures that are due, and the sound output takes the
 * sound. All of them meet in `_Timeline`: a seek is only noted there, and the reader carries it
 * out and begins a new serial. `_AbortRequest` ends the loops, and `stop` joins the threads before
 * anything that they use is destroyed.
 */
#include "dirododiz/playback/zel_playback_reactor.h"

#include <algorithm>
#include <cmath>

#include "platform/system/process.h"

namespace ZEL {
namespace {

using Action = PlaybackTimeline::Verdict::Action;

constexpr size_t kQueuedPictures = 2;
constexpr size_t kQueuedSoundFrames = 9;
// For both streams together.
constexpr int64_t kMaxQueuedBytes = 15 * 1024 * 1024;
// The longest that an idle reader sleeps; a request or an empty queue wakes it sooner.
constexpr std::chrono::milliseconds kReaderRest{10};
constexpr double kRefreshPeriod = 0.01;

int checkedVolume(int volume) {
    if (volume < 0) av_log(nullptr, AV_LOG_WARNING, "-volume=%d < 0, setting to 0\n", volume);
    if (volume > kFullVolume) av_log(nullptr, AV_LOG_WARNING, "-volume=%d > 100, setting to 100\n", volume);
    return std::clamp(volume, 0, kFullVolume);
}

}  // namespace

std::unique_ptr<PlayerPlaybackReactor> PlayerPlaybackReactor::videoOpen(const std::string& name, Options options) {
    std::unique_ptr<PlayerPlaybackReactor> reactor(new PlayerPlaybackReactor(std::move(options)));
    // A failed opening returns before any thread is started, so the reactor can simply be dropped.
    if (reactor->_streamOpen(name)) return reactor;
    av_log(nullptr, AV_LOG_FATAL, "Failed to initialize VideoState!\n");
    return nullptr;
}

PlayerPlaybackReactor::~PlayerPlaybackReactor() {
    // The reader uses the file until it is joined, so this must come before the file is closed.
    stop();
    // Closing a network input may write to it.
    const Platform::SigpipeGuard guard;
    _File.reset();
}

// However the loop ends, by playing out, by `stop` or by an exception, the other threads are
// aborted and then `onEnd` is called. It runs on the refresh thread, for which `stop` waits.
void PlayerPlaybackReactor::play() {
    _RefreshThread = Thread("zel-play-show", [this] {
        _runReporting([this] { _refreshLoop(); });
        _abort();
        if (_Options.onEnd) _Options.onEnd();
    });
}

// Takes the place of the refresh loop and must not run beside it, as both use `_Shown` and the
// picture queue without a lock. The leader's time counts from the first picture: at 5 s, a file
// whose pictures begin at 1.4 s goes to 6.4 s.
const QueuedFrame& PlayerPlaybackReactor::follow(const Moment& leader) {
    const Moment own = leader.shiftedBy(_File->facts().video_start_time);
    _Timeline.With([&](PlaybackTimeline& timeline) { timeline.follow(own, monotonicSeconds()); });
    // After a jump several pictures may be due; each replaces the one before, and the last stays
    // in `_Shown`.
    if (_VideoDecoder) {
        while (_takeDuePicture().action == Action::Show) continue;
    } else {
        // Without a decoder no end mark will ever come, so the pictures count as finished at once.
        _Timeline.With(
            [](PlaybackTimeline& timeline) { timeline.finishPictures(timeline.serial(), monotonicSeconds()); });
    }
    return _Shown;
}

void PlayerPlaybackReactor::stop() {
    // Joining first could wait forever, since the threads may be blocked in a queue or in a read.
    _abort();
    for (Thread* thread : {&_RefreshThread, &_ReadThread, &_VideoThread, &_AudioThread}) thread->Join();
    // Goes after the joins because the refresh loop asks it whether the sound has finished.
    _Sound.reset();
}

void PlayerPlaybackReactor::togglePause() {
    _request([](PlaybackTimeline& timeline, double now) { timeline.togglePause(now); });
}

void PlayerPlaybackReactor::stepFrame() {
    _request([](PlaybackTimeline& timeline, double now) { timeline.stepFrame(now); });
}

void PlayerPlaybackReactor::seekRelative(double seconds) {
    const double start = _File->facts().start_time.value_or(0);
    // Without a known duration there is no upper bound.
    const double end = duration() > 0 ? start + duration() : std::numeric_limits<double>::infinity();
    _request([&](PlaybackTimeline& timeline, double now) {
        const double current = timeline.position(now);
        // A file that is still being recorded plays on beyond the end that it had at the opening.
        const double target = current <= end ? std::min(current + seconds, end) : current + seconds;
        // In a file from 10 s to 70 s, 30 s forward from 65 s ends at 70 s, from 75 s it leads to
        // 105 s, and 30 s back from 20 s stops at 10 s.
        timeline.requestSeek(std::max(start, target));
    });
}

void PlayerPlaybackReactor::seekToRatio(double ratio) {
    // `std::clamp` would let a NaN through. A ratio of 0.25 in a file that starts at 10 s and
    // lasts 60 s leads to 25 s.
    if (std::isnan(ratio) || duration() <= 0) return;
    const double target = _File->facts().start_time.value_or(0) + duration() * std::clamp(ratio, 0.0, 1.0);
    _request([&](PlaybackTimeline& timeline, double) { timeline.requestSeek(target); });
}

double PlayerPlaybackReactor::position() const {
    const double time = _Timeline.With([](const auto& timeline) { return timeline.position(monotonicSeconds()); });
    // Time stamps may lie before the stated start; those count as 0.
    return std::max(0.0, time - _File->facts().start_time.value_or(0));
}

bool PlayerPlaybackReactor::_streamOpen(const std::string& name) {
    const Platform::SigpipeGuard guard;
    _File = PlaybackFile::open(name, _AbortRequest);
    if (!_File) return false;
    const bool has_picture = _openVideo();
    // Sound alone is enough only when the file has no picture stream and the caller can do without
    // one. A picture stream that cannot be decoded makes the opening fail.
    const bool may_sound = has_picture || (!_Options.needsPicture && !_File->videoStream());
    if (_Options.sound && may_sound) _openSound();
    if (!has_picture && !_Sound) {
        av_log(nullptr, AV_LOG_FATAL, "Failed to open file '%s' or configure filtergraph\n",
               MaskPasswords(name).c_str());
        return false;
    }
    // `_queueNextPacket` hands every packet that is not a picture to the sound decoder, so without
    // one no such packet may be read.
    if (!_Sound) _File->discardAudio();
    // Must precede the reading, which begins by restarting this timeline.
    _Timeline.Set(PlaybackTimeline(_File->facts().max_frame_duration));
    _startReading();
    return true;
}

bool PlayerPlaybackReactor::_openVideo() {
    if (!_File->videoStream()) return false;
    const AVRational rate = _File->guessFrameRate();
    // Called on the video decoding thread, hence the access through `_Timeline.With`.
    const auto is_late = [this](const FrameTime& picture) {
        return _Timeline.With([&](const auto& timeline) { return timeline.isLate(picture, monotonicSeconds()); });
    };
    // A rate of 25 pictures a second gives a duration of 0.04 s. An empty queue wakes the reader
    // from its rest.
    _VideoDecoder =
        PlaybackDecoder::open(*_File->videoStream(), {.queued_frames = kQueuedPictures,
                                                      .picture_duration = IsPositive(rate) ? 1 / av_q2d(rate) : 0,
                                                      .on_empty = [this] { _ContinueReading.Set(); },
                                                      .is_late = is_late});
    return _VideoDecoder != nullptr;
}

void PlayerPlaybackReactor::_openSound() {
    const AVStream* stream = _File->audioStream();
    if (!stream) return;
    auto decoder = PlaybackDecoder::open(
        *stream, {.queued_frames = kQueuedSoundFrames, .on_empty = [this] { _ContinueReading.Set(); }});
    if (!decoder) return;
    auto device = AudioDevice::audioOpen({stream->codecpar->sample_rate, stream->codecpar->ch_layout.nb_channels});
    if (!device) return;
    // Kept only once the device is open too, so that `_Sound` and `_AudioDecoder` are either both
    // there or both null. Other methods test one and use the other.
    _AudioDecoder = std::move(decoder);
    _Sound = std::make_unique<PlaybackAudioOutput>(std::move(device), _AudioDecoder->frames(), _Timeline,
                                                   checkedVolume(_Options.startupVolume));
}

void PlayerPlaybackReactor::_startReading() {
    // Comes before the threads, so that the first entry each decoder gets is the mark with its
    // serial and starting time.
    _restartStreams(_File->facts().start_time.value_or(0));
    _ReadThread = Thread("zel-play-read", [this] { _runReporting([this] { _readThread(); }); });
    if (_VideoDecoder) {
        _VideoThread = Thread("zel-play-video", [this] { _runReporting([this] { _VideoDecoder->run(); }); });
    }
    if (!_Sound) return;
    _AudioThread = Thread("zel-play-audio", [this] { _runReporting([this] { _AudioDecoder->run(); }); });
    _Sound->start();
}

// An exception that left a thread's body would end the whole program. Here it is reported, and the
// other threads are told to end as well.
void PlayerPlaybackReactor::_runReporting(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        ReportCurrentException(_Options.onError, kStdExceptionPrefix);
        _abort();
    }
}

void PlayerPlaybackReactor::_abort() {
    // The position stays where playback ended.
    _Timeline.With([this](PlaybackTimeline& timeline) {
        // Set together with the pause, so that no `_request` can start the clock again afterwards.
        // A second call finds the timeline paused and leaves it so, where another toggle would
        // resume it.
        _AbortRequest.Set();
        if (!timeline.paused()) timeline.togglePause(monotonicSeconds());
    });
    // Frees whoever is asleep: the reader in its rest, the decoders and their consumers in the
    // queues.
    _ContinueReading.Set();
    _forEachDecoder([](PlaybackDecoder& decoder) { decoder.abort(); });
}

// Changes the timeline unless playback was aborted, then wakes the reader, which may have a seek
// to carry out.
template <typename Request>
void PlayerPlaybackReactor::_request(Request request) {
    _Timeline.With([&](PlaybackTimeline& timeline) {
        if (!_AbortRequest.IsSet()) request(timeline, monotonicSeconds());
    });
    _ContinueReading.Set();
}

// The reader outlives the end of the file: a second or more is still queued then, and a seek can still come.
void PlayerPlaybackReactor::_readThread() {
    bool at_end = false;
    while (!_AbortRequest.IsSet()) {
        // Must precede the look at the timeline. A request that comes after that look sets the
        // event again, and the wait below returns at once.
        _ContinueReading.Reset();
        _File->setPaused(_Timeline.With([](const PlaybackTimeline& timeline) { return timeline.restsOnPicture(); }));
        if (const auto target = _Timeline.With([](PlaybackTimeline& timeline) { return timeline.takeSeek(); })) {
            if (_File->seek(*target)) {
                _restartStreams(*target);
                at_end = false;
            } else {
                // No new serial begins, so what is already queued still counts as current.
                _Timeline.With([](PlaybackTimeline& timeline) { timeline.abandonSeek(); });
            }
        } else if (at_end || _hasEnoughPackets()) {
            // The wait is bounded because a queue signals only when it is empty, not when it falls
            // below enough.
            _ContinueReading.WaitFor(kReaderRest);
        } else {
            at_end = !_queueNextPacket();
        }
    }
}

void PlayerPlaybackReactor::_restartStreams(double from) {
    // The timeline goes first: from here on consumers ask for the new serial and pass over older
    // frames. Both queues get the same one.
    const int serial = _Timeline.With([&](PlaybackTimeline& timeline) { return timeline.restart(from); });
    _forEachDecoder([&](PlaybackDecoder& decoder) { decoder.packets().start(serial, from); });
}

/// False, with both streams marked as ended, when there is none.
bool PlayerPlaybackReactor::_queueNextPacket() {
    const Packet packet = _File->read();
    if (!packet) {
        if (_Sound) _AudioDecoder->packets().putNullPacket();
        // An attached picture got its end mark together with its only packet.
        if (_VideoDecoder && !_File->facts().attached_picture) _VideoDecoder->packets().putNullPacket();
        return false;
    }
    if (!_File->isVideo(packet)) {
        _AudioDecoder->packets().put(packet);
        return true;
    }
    // There is a decoder for any picture that gets here, since a file whose picture stream has
    // none is not opened.
    _VideoDecoder->packets().put(packet);
    if (_File->facts().attached_picture) {
        _VideoDecoder->packets().putNullPacket();
    } else if (_Options.packetSink) {
        // The sink runs on the reading thread and also gets the pictures between a key frame and a
        // seek's target.
        _Options.packetSink(packet.Clone());
    }
    return true;
}

bool PlayerPlaybackReactor::_hasEnoughPackets() {
    // A live input is read as fast as it delivers.
    if (_File->facts().realtime) return false;
    if (!_VideoDecoder || !_Sound) {
        // At least one of the two exists, or the opening would have failed.
        const PacketQueue& only = (_Sound ? _AudioDecoder : _VideoDecoder)->packets();
        return only.hasEnoughPackets() || only.size() > kMaxQueuedBytes;
    }

    const PacketQueue& pictures = _VideoDecoder->packets();
    PacketQueue& sound = _AudioDecoder->packets();
    // Sound waits for the first picture, so it must not fill the queues before that has been read.
    if (sound.size() > kMaxQueuedBytes && _Timeline.Get().awaitsFirstPicture()) sound.flush();
    // The byte limit also holds when one stream is sparse: 12 MiB of pictures and 4 MiB of sound
    // stop the reader even if the sound is still short. An attached picture is a single packet and
    // could never be enough by count.
    return pictures.size() + sound.size() > kMaxQueuedBytes ||
           (sound.hasEnoughPackets() && (pictures.hasEnoughPackets() || _File->facts().attached_picture));
}

void PlayerPlaybackReactor::_forEachDecoder(const std::function<void(PlaybackDecoder&)>& action) {
    if (_AudioDecoder) action(*_AudioDecoder);
    if (_VideoDecoder) action(*_VideoDecoder);
}

void PlayerPlaybackReactor::_refreshLoop() {
    const double origin = _File->facts().video_start_time;
    double wake = 0;
    // Waiting on the abort request serves as the sleep, so an abort cuts it short. A wake time
    // already past gives no wait.
    while (!_AbortRequest.WaitFor(toDuration(std::max(0.0, wake - monotonicSeconds())))) {
        if (_File->facts().realtime) _adjustClockToInput();
        const double now = monotonicSeconds();
        // A picture due in 4 ms is met on time; with one due in 40 ms the loop still looks again
        // after 10 ms, and so soon notices a pause, step or seek.
        wake = now + std::fmin(kRefreshPeriod, _takeDuePicture().remaining);
        // Called in every round, even when the picture is the same, with a time that counts from
        // the first picture.
        if (_Shown.frame && _Options.onDisplay) {
            _Options.onDisplay(_Shown, _Timeline.Get().moment(now).shiftedBy(-origin));
        }
        if (_hasPlayedOut()) return;
    }
}

void PlayerPlaybackReactor::_adjustClockToInput() {
    // The emptier queue decides: with 3 packets of sound and 12 of pictures, 3 is reported.
    int fewest = std::numeric_limits<int>::max();
    _forEachDecoder([&](PlaybackDecoder& decoder) { fewest = std::min(fewest, decoder.packets().count()); });
    _Timeline.With([&](PlaybackTimeline& timeline) { timeline.adjustExternalClockSpeed(fewest, monotonicSeconds()); });
}

/// Passes over the pictures that are too late, and moves the one that is due, if any, into `_Shown`.
PlaybackTimeline::Verdict PlayerPlaybackReactor::_takeDuePicture() {
    FrameQueue& pictures = _VideoDecoder->frames();
    while (true) {
        // The serial is asked for anew in each round, so a seek made meanwhile takes effect at
        // once.
        const QueuedFrame* current = pictures.peek(_serial());
        // The end mark is left in the queue, where `_hasPlayedOut` looks for it.
        if (!current || current->isEnd()) return {};
        const QueuedFrame* next = pictures.peekNext();
        const auto verdict = _Timeline.With([&](PlaybackTimeline& timeline) {
            // A following end mark is passed as null, like a picture not decoded yet, because it
            // has no time of its own.
            return timeline.videoRefresh(current->time, next && !next->isEnd() ? &next->time : nullptr,
                                         monotonicSeconds());
        });
        if (verdict.action == Action::Wait) return verdict;
        QueuedFrame taken = pictures.next();
        if (verdict.action == Action::Drop) continue;
        _Shown = std::move(taken);
        return verdict;
    }
}

bool PlayerPlaybackReactor::_hasPlayedOut() {
    // Read once, so that the end mark, the last picture and the sound are all judged for the same
    // serial.
    const int serial = _serial();
    const QueuedFrame* next = _VideoDecoder->frames().peek(serial);
    if (!next || !next->isEnd()) return false;
    const bool pictures_over =
        _Timeline.With([&](PlaybackTimeline& timeline) { return timeline.finishPictures(serial, monotonicSeconds()); });
    // Sound may last longer than the pictures, and playback goes on until it is over too.
    return pictures_over && (!_Sound || _Sound->hasFinished(serial));
}

int PlayerPlaybackReactor::_serial() const {
    return _Timeline.With([](const PlaybackTimeline& timeline) { return timeline.serial(); });
}

}  // namespace ZEL

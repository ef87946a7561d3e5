#include "dirododiz/playback/zel_playback_renderer.h"

#include <algorithm>
#include <cmath>

#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

/// An unchanged picture is drawn again this often: the window may have been covered, and the display has parts that
/// change with time.
constexpr double kRedrawPeriod = 0.5;
constexpr uint32_t kHighestRateLimit = 49;
constexpr std::chrono::milliseconds kPoolWait{5};

std::unique_ptr<PlayerPlaybackReactor> OpenReactor(const std::string& path,
                                                   const PlayerPlaybackReactor::Options& options) {
    try {
        return PlayerPlaybackReactor::videoOpen(path, options);
    } catch (const std::exception& error) {
        LogError("PlayerPlayback: videoOpen failed, error: %s", error.what());
        ReportCurrentException(options.onError);
        throw;
    }
}

}  // namespace

PlayerPlaybackRenderer::PlayerPlaybackRenderer(InitParameter parameter)
    : _Parameter(std::move(parameter)),
      _Settings(_Parameter.display),
      _Composer(_Parameter.window, _Parameter.device_index, _Settings),
      _Canvas(_Composer.CreateCanvas()),
      _Major{FrameTexture(_Composer.Renderer())},
      _Sub{FrameTexture(_Composer.Renderer())} {
    _Composer.ConfineZoomToPicture();
    _Pool->Allocate(_Composer.Renderer());
}

void PlayerPlaybackRenderer::Open(const std::string& major_path, const std::string& sub_path) {
    _MajorReactor = OpenReactor(major_path, {.onDisplay = std::bind_front(&PlayerPlaybackRenderer::_DisplayMajor, this),
                                             .onEnd = [this] { _HandleEnd(); },
                                             .onError = _Parameter.on_error,
                                             .packetSink = _Parameter.on_major_packet});
    if (!sub_path.empty()) {
        // Both files hold the same scene: sounding together they would echo.
        const bool sound = _MajorReactor && !_MajorReactor->hasSound();
        _SubReactor = OpenReactor(sub_path, {.needsPicture = false, .sound = sound, .onError = _Parameter.on_error});
    }
    if (_MajorReactor) return;
    throw Exception(_SubReactor ? "PlayerPlayback: major file open failed."
                                : "PlayerPlayback: both major and sub file open failed.",
                    ErrorCode::Unknown, ZEL_HERE);
}

void PlayerPlaybackRenderer::Stop() {
    if (_Closing.exchange(true) || !_MajorReactor) return;
    _MajorReactor->stop();
    if (_SubReactor) _SubReactor->stop();
    _Pool->Close();
    Print("stop finished\n");
}

bool PlayerPlaybackRenderer::Layer::Show(const QueuedFrame& latest) {
    if (latest.frame.Get() == picture.frame.Get()) return false;
    picture = latest;
    if (!texture.Update(picture.frame)) av_log(nullptr, AV_LOG_FATAL, "Cannot initialize the conversion context\n");
    return true;
}

void PlayerPlaybackRenderer::_DisplayMajor(const QueuedFrame& major, const PlayerPlaybackReactor::Moment& moment) {
    const QueuedFrame sub = _SubReactor ? _SubReactor->follow(moment) : QueuedFrame{};
    if (_SnapshotRequest.exchange(false)) _Snapshots.save(major.frame);

    const double now = monotonicSeconds();
    if (_IsRateLimited(now) || !_FrameLock.unlessLocked([&] { _RenderFrame(major, sub, now); })) return;
    if (!_Major.texture.Get()) return;
    if (_Intake.event && _Parameter.on_event) _Parameter.on_event(*_Intake.event);
    if (HasBytes(_Intake.metadata.records) && _Parameter.on_metadata) _Parameter.on_metadata(_Intake.metadata);
    _HandOver(_MajorReactor->restsOnPicture(), now);
}

bool PlayerPlaybackRenderer::_IsRateLimited(double now) {
    const uint32_t limit = _Settings.Get(&DisplayOptions::max_major_frame_rate);
    const bool limited = limit >= 1 && limit <= kHighestRateLimit;
    if (limited && toDuration(now - _RefreshedAt) < std::chrono::milliseconds(1000) / limit) return true;
    _RefreshedAt = now;
    return false;
}

void PlayerPlaybackRenderer::_RenderFrame(const QueuedFrame& major, const QueuedFrame& sub, double now) {
    const uint64_t revision = _Settings.Revision();
    const bool new_major = _Major.Show(major);
    const bool new_sub = _Sub.Show(sub);
    if (new_major) _Intake = _Composer.TakeMetadata(major.frame.Metadata());
    const bool unchanged = !new_major && !new_sub && revision == _DrawnRevision && now - _DrawnAt < kRedrawPeriod;
    if (unchanged || !_Major.texture.Get()) return;

    _Composer.Compose(_Canvas, _Major.texture.Get(), _Sub.texture.Get());
    _Composer.Present(_Canvas);
    _DrawnRevision = revision;
    _DrawnAt = now;
}

/// A slow encoder holds the picture up, and the clocks then drop what has become late.
///
/// While paused, the picture on show goes again at the file's frame rate: a receiver would otherwise freeze or give up
/// on the stream, and changes to the display would never reach it.
void PlayerPlaybackRenderer::_HandOver(bool paused, double now) {
    const QueuedFrame& picture = _Major.picture;
    const bool again = _HandedOver == picture.time;
    if (again && !(paused && now >= _RepeatDue)) return;
    TexturePool::Record record;
    while (!record) {
        if (!_Pool->IsActive() || _Closing) return;
        record = _Pool->TakeFree(kPoolWait);
    }
    _Canvas->CopyTo(_Pool->Texture(record));
    _Pool->Submit(std::move(record), again ? _RepeatPoolStamp() : _NextPoolStamp(picture.time),
                  picture.frame.Metadata());
    // One late repeat is made up for, but a long hold-up earns no burst.
    const double interval = _RepeatInterval();
    _RepeatDue = again ? std::max(_RepeatDue, now - interval) + interval : now + interval;
}

double PlayerPlaybackRenderer::_RepeatInterval() const {
    return 1 / av_q2d(FrameRateOrDefault(_MajorReactor->video().frame_rate));
}

int64_t PlayerPlaybackRenderer::_RepeatPoolStamp() {
    _PoolStamp += std::max<int64_t>(1, std::llround(_RepeatInterval() / av_q2d(_MajorReactor->video().time_base)));
    return _PoolStamp;
}

/// The stamps keep the distances between the file's own, and take a seek or a break for one picture's duration.
int64_t PlayerPlaybackRenderer::_NextPoolStamp(const FrameTime& picture) {
    if (const auto previous = std::exchange(_HandedOver, picture)) {
        const bool sought = previous->serial != picture.serial;
        const double seconds = sought ? previous->duration : vpDuration(*previous, picture, kNoSyncThreshold);
        _PoolStamp += std::max<int64_t>(1, std::llround(seconds / av_q2d(_MajorReactor->video().time_base)));
    }
    return _PoolStamp;
}

void PlayerPlaybackRenderer::_HandleEnd() {
    if (_SubReactor) _SubReactor->stop();
    try {
        _FrameLock.unlessLocked([&] { _Composer.ClearWindow(); });
    } catch (...) {
        // The window may be gone, and be the very reason for the end.
        LogCurrentException("playback end");
    }
    if (!_Closing && _Parameter.on_end) _Parameter.on_end();
}

}  // namespace ZEL

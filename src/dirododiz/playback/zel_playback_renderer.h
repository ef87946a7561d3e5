#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dirododiz/display/zel_composer.h"
#include "dirododiz/display/zel_frame_texture.h"
#include "dirododiz/display/zel_texture_pool.h"
#include "dirododiz/playback/zel_playback_frame_lock.h"
#include "dirododiz/playback/zel_playback_reactor.h"
#include "dirododiz/playback/zel_playback_snapshots.h"

namespace ZEL {

/// Shows a major file, and a sub file in step with it, under the flight display. All drawing happens on the major
/// reactor's refresh thread; the operations may be called from any thread.
class PlayerPlaybackRenderer {
public:
    /// The callbacks may be empty. They run on the engine's threads with no lock held.
    struct InitParameter {
        WindowHandle window = 0;
        int device_index = 0;
        DisplayOptions display;

        /// These two come with every refresh, about every 10 ms, for the picture on show.
        std::function<void(const PlainMetadata&)> on_metadata;
        std::function<void(int)> on_event;
        /// A failure while playing; one of the major file or of drawing is followed by `on_end`.
        StatusSink on_error;
        /// Once, after the window has turned black; not for an end brought about by `Stop`.
        std::function<void()> on_end;
        PacketSink on_major_packet;
    };

    /// Throws when the window cannot be drawn into.
    explicit PlayerPlaybackRenderer(InitParameter parameter);
    ~PlayerPlaybackRenderer() { Stop(); }

    /// Call once, before all else. A sub file that does not open is left out; for a major file that throws `Unknown`.
    void Open(const std::string& major_path, const std::string& sub_path);
    void Play() { _MajorReactor->play(); }
    /// Returns once all threads have ended and no callback can follow. For one thread, and not from a callback.
    void Stop();

    /// The sub file pauses, steps and seeks with this one.
    PlayerPlaybackReactor& Major() { return *_MajorReactor; }
    DisplaySettings& Settings() { return _Settings; }
    FrameLock& Lock() { return _FrameLock; }
    /// While it is active it gets every picture once, and while paused the picture on show again at the file's frame
    /// rate, with a stamp that rises across pauses and seeks too.
    const std::shared_ptr<TexturePool>& Pool() const { return _Pool; }
    /// Saves the major picture at the next refresh.
    void RequestSnapshot() { _SnapshotRequest = true; }

private:
    /// One file's picture as the composer has it.
    struct Layer {
        FrameTexture texture;
        QueuedFrame picture;

        /// True when this is another picture than before.
        bool Show(const QueuedFrame& latest);
    };

    void _DisplayMajor(const QueuedFrame& major, const PlayerPlaybackReactor::Moment& moment);
    bool _IsRateLimited(double now);
    void _RenderFrame(const QueuedFrame& major, const QueuedFrame& sub, double now);
    void _HandOver(bool paused, double now);
    int64_t _NextPoolStamp(const FrameTime& picture);
    double _RepeatInterval() const;
    int64_t _RepeatPoolStamp();
    void _HandleEnd();

    const InitParameter _Parameter;
    DisplaySettings _Settings;
    FrameLock _FrameLock;
    const std::shared_ptr<TexturePool> _Pool = std::make_shared<TexturePool>();
    std::atomic<bool> _Closing = false;
    std::atomic<bool> _SnapshotRequest = false;

    // The refresh thread's own.
    Composer _Composer;
    const Composer::Texture _Canvas;
    Layer _Major;
    Layer _Sub;
    Composer::Intake _Intake;
    uint64_t _DrawnRevision = 0;
    double _DrawnAt = 0;
    double _RefreshedAt = 0;
    std::optional<FrameTime> _HandedOver;
    int64_t _PoolStamp = 0;
    double _RepeatDue = 0;  ///< When the held picture goes to the pool again.
    PlaybackSnapshots _Snapshots;

    std::unique_ptr<PlayerPlaybackReactor> _SubReactor;  ///< Null without a sub file.
    std::unique_ptr<PlayerPlaybackReactor> _MajorReactor;
};

}  // namespace ZEL

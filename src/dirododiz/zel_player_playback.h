#pragma once

#include <string>

#include "dirododiz/playback/zel_playback_renderer.h"
#include "dirododiz/zel_player_base.h"

namespace ZEL {

/// The player of recorded files: a `PlayerPlaybackRenderer` behind the host's interface.
class PlayerPlayback final : public PlayerBase {
public:
    /// Opens the files, reports "Ok" and starts playing. Throws `InvalidParamError` for a record that it cannot use,
    /// and `Unknown` when the major file has no picture to play.
    explicit PlayerPlayback(const InitParameter& record);
    ~PlayerPlayback() override;

    void SetAspectRatio(int32_t num, int32_t den) override;
    void TogglePause() override { _Renderer.Major().togglePause(); }
    void LockFrame() override { _Renderer.Lock().lock(); }
    void UnlockFrame() override { _Renderer.Lock().unlock(); }
    void GetDuration(int64_t* seconds) override;
    void GetPosition(int64_t* seconds) override;
    void SeekToRatio(double ratio) override { _Renderer.Major().seekToRatio(ratio); }
    void SeekForward1s() override { _Renderer.Major().seekRelative(1); }
    void SeekBackward1s() override { _Renderer.Major().seekRelative(-1); }
    void SeekForward10s() override { _Renderer.Major().seekRelative(10); }
    void SeekBackward10s() override { _Renderer.Major().seekRelative(-10); }
    void StepFrame() override { _Renderer.Major().stepFrame(); }

private:
    DisplaySettings& _Settings() override { return _Renderer.Settings(); }
    OutputSource _DescribeSource() override;

    PlayerPlaybackRenderer::InitParameter _DescribeRenderer(const InitParameter& record);

    const std::string _MajorPath;
    const int _DeviceIndex;
    PlayerPlaybackRenderer _Renderer;
};

}  // namespace ZEL

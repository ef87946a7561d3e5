#pragma once

#include <zel/player.h>

#include "dirododiz/display/zel_display_settings.h"
#include "dirododiz/zel_player_outputs.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_metadata.h"

namespace ZEL {

/// The checks of the creation record that both players make. Throws `InvalidParamError`.
void CheckPlayerRecord(const Player::InitParameter& record);

/// The display options that a player starts with.
DisplayOptions ReadDisplayOptions(const Player::InitParameter& record);

/// A host's callback with its user value; empty when the callback is null.
std::function<void(const PlainMetadata&)> BindDataCallback(DataCallback callback, void* user);

/// Runs the body of an exported call, which no exception may leave: it is logged instead.
template <typename Body>
void Shielded(const char* operation, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        LogCurrentException(operation);
    }
}

/// Serves the operations that are the same in both players, and leaves empty those that only one of them has.
class PlayerBase : public Player {
public:
    void SetAspectRatio(int32_t num, int32_t den) override;
    void SetBrightness(uint16_t level) override;
    void DefogSwitch(bool on) override;
    void WindowResize(int32_t width, int32_t height) override;
    void Zoom(int32_t direction, int32_t x, int32_t y) override;
    void Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void LanguageSwitch(ZELLanguage language) override;
    void SetUavId(const char* id) override;
    void OsdSwitch(ZELOSDOperator osd_operator) override;
    void SetOverlaysOnly(bool on) override;
    void SetLayoutOverride(uint32_t layout) override;
    void ScrewSlantCorrectionSwitch(ZELScrewSlantCorrectionType type) override;
    void SetCoordinateSystem(OSDCoordinateSystem system) override;
    void SetMaxMajorFrameRate(uint32_t fps) override;
    void SetAROverlaySwitch1(bool on) override;
    void SetAROverlaySwitch2(bool on) override;
    void SetAROverlaySwitch3(bool on) override;
    void SetAROverlayParam1(bool override_color, const char* color) override;
    void SetAROverlayParam2(bool override_color, const char* color) override;
    void SetAROverlayParam3(bool override_color, const char* color) override;
    void SetDetectionFilter(uint32_t filter) override;
    uint32_t GetDetectionFilter() override;

    // The outputs.
    void DirectForwardingSwitch(bool on, uint8_t reencode, int32_t major_bit_rate, StatusCallback major_callback,
                                void* major_user, StatusCallback sub_callback, void* sub_user,
                                StatusCallback error_callback, void* error_user) override;
    void SetForwardingUrls(const char* major_url, const char* sub_url) override;
    void SetPushFrameRate(uint32_t fps) override;
    bool StartPush(const char* url, int64_t bit_rate, StatusCallback status_callback, void* status_user,
                   StatusCallback error_callback, void* error_user) override;
    void StopPush(DoneCallback done, void* user) override;

    // The live player's own.
    void Refresh() override {}
    void SetGbParameters(const char*, const char*, const char*, const char*, const char*, const char*) override {}
    void GbStreamSwitch(bool, StatusCallback, void*) override {}
    void SetForwardingFrameRate(uint32_t) override {}
    void SetTargetResolution(int64_t, int64_t) override {}
    void TriggerTargetLock(uint32_t, uint32_t) override {}
    void TriggerViewAngleControl(ZELViewAngleControlType) override {}
    void TriggerGimbalPoseControl(int32_t, int32_t) override {}
    void StartMetaDataPlugin(uint32_t, uint32_t, const char*, uint16_t, StatusCallback, void*, const char*) override {}
    void StopMetaDataPlugin() override {}
    void CaptureMajorFrame(bool) override {}
    void CaptureSubFrame(bool) override {}
    void SetPositionMask(bool) override {}
    void SetHideInterruptScreen(bool) override {}
    void SwitchAdapter(const char*) override {}

    // The playback player's own.
    void TogglePause() override {}
    void LockFrame() override {}
    void UnlockFrame() override {}
    void GetDuration(int64_t*) override {}
    void GetPosition(int64_t*) override {}
    void SeekToRatio(double) override {}
    void SeekForward1s() override {}
    void SeekBackward1s() override {}
    void SeekForward10s() override {}
    void SeekBackward10s() override {}
    void StepFrame() override {}

    // These only keep their places.
    void Reserved9() final {}
    void Reserved23(const char*) final {}
    void Reserved32(uint32_t) final {}
    void Reserved33(const void*) final {}
    void Reserved45() final {}
    ZELFrame* GetFrame() final { return nullptr; }

protected:
    /// A player hands it every packet that it reads, and closes it first in its destructor.
    PlayerOutputs _Outputs{[this] { return _DescribeSource(); }};

private:
    /// The settings that the player draws by.
    virtual DisplaySettings& _Settings() = 0;
    /// For any thread.
    virtual OutputSource _DescribeSource() = 0;

    void _SetArColor(ArColor ArStyle::*feature, bool overridden, const char* text);
};

}  // namespace ZEL

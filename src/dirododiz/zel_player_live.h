#pragma once

#include <memory>
#include <string>

#include "dirododiz/gb28181/zel_gb28181_output.h"
#include "dirododiz/zel_decode_render_pipeline.h"
#include "dirododiz/zel_player_base.h"

namespace ZEL {

/// The player of network sources: a `DecodeRenderPipeline` behind the host's interface.
class PlayerLive final : public PlayerBase {
public:
    /// Starts the pipeline. Throws `InvalidParamError` for a record that it cannot use.
    explicit PlayerLive(const InitParameter& record);
    ~PlayerLive() override;

    void Refresh() override;
    void SetGbParameters(const char* device_id, const char* platform_id, const char* platform_address,
                         const char* platform_port, const char* password, const char* local_port) override;
    void GbStreamSwitch(bool on, StatusCallback callback, void* user) override;
    void SetForwardingFrameRate(uint32_t fps) override;
    void SetTargetResolution(int64_t width, int64_t height) override;
    void TriggerTargetLock(uint32_t x, uint32_t y) override;
    void TriggerViewAngleControl(ZELViewAngleControlType type) override;
    void TriggerGimbalPoseControl(int32_t x, int32_t y) override;
    void StartMetaDataPlugin(uint32_t assembly_type, uint32_t provider_type, const char* address, uint16_t port,
                             StatusCallback callback, void* user, const char* text) override;
    void StopMetaDataPlugin() override;
    void CaptureMajorFrame(bool on) override;
    void CaptureSubFrame(bool on) override;
    void SetPositionMask(bool on) override;
    void SetHideInterruptScreen(bool on) override;
    void SwitchAdapter(const char* address) override;

private:
    DisplaySettings& _Settings() override { return _Pipeline->Settings(); }
    OutputSource _DescribeSource() override;
    void _SetUpGb28181();

    const std::string _MajorUrl;
    const std::string _SubUrl;
    const std::string _UavId;
    Gb28181Output _Gb28181;
    std::shared_ptr<DecodeRenderPipeline> _Pipeline;
};

}  // namespace ZEL

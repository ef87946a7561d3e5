/*
 * Joins a live pipeline, the outputs and a GB28181 sender into the player for network sources. The
 * pipeline delivers packets, status and captures through callbacks that the constructor installs:
 * major packets go to the outputs and to GB28181, sub packets to the outputs only. The first two
 * steps of destruction close these receivers, and the pipeline stops last. The remaining methods
 * hand the host's calls to one of the three or to the display settings.
 */
#include "dirododiz/zel_player_live.h"

#include "dirododiz/pipeline/zel_metadata_plugins.h"

namespace ZEL {
namespace {

DecodeRenderPipeline::CaptureSink BindCaptureCallback(CaptureCallback callback, void* user) {
    // Without a host callback the sink stays empty, as in `BindDataCallback`.
    if (!callback) return nullptr;
    return [callback, user](const PlainMetadata& metadata, std::span<uint8_t> pixels, int width, int height) {
        const HostCallbackScope inside;
        // The length of the pixels is not passed on, only width and height. The host gets the
        // pipeline's own buffer, not a copy.
        callback(metadata.records->data(), metadata.records->size(), metadata.type, pixels.data(), width, height, user);
    };
}

// Converts the record into the pipeline's terms; the packet callbacks are left out, since they
// need the player and are added in its constructor. The record has no user value for events, so
// `event_callback` receives `status_user`.
DecodeRenderPipeline::InitParameter PipelineParameter(const Player::InitParameter& record) {
    return {.major_url = TextOrEmpty(record.major_url),
            .sub_url = TextOrEmpty(record.sub_url),
            .device_index = record.device_index,
            .window = record.window,
            .rtsp_transport = static_cast<Demuxer::RtspTransport>(record.rtsp_transport),
            .local_address = TextOrEmpty(record.local_address),
            .show_loading_animation = record.show_loading_animation != 0,
            .display = ReadDisplayOptions(record),
            .on_status = BindStatusCallback(record.status_callback, record.status_user),
            .on_data = BindDataCallback(record.data_callback, record.data_user),
            .on_event = BindCallback<void(int)>(record.event_callback, record.status_user),
            .on_major_capture = BindCaptureCallback(record.capture_major_callback, record.capture_major_user),
            .on_sub_capture = BindCaptureCallback(record.capture_sub_callback, record.capture_sub_user)};
}

}  // namespace

PlayerLive::PlayerLive(const InitParameter& record)
    : _MajorUrl(TextOrEmpty(record.major_url)),
      _SubUrl(TextOrEmpty(record.sub_url)),
      _UavId(TextOrEmpty(record.uav_id)),
      _Gb28181(BindStatusCallback(record.rtp_result_callback, record.rtp_result_user)) {
    // Both checks come before the pipeline is created, so a bad record costs no connection.
    CheckPlayerRecord(record);
    if (!record.window) throw Exception("PlayerLive: window handle invalid", ErrorCode::InvalidParamError, ZEL_HERE);

    DecodeRenderPipeline::InitParameter parameter = PipelineParameter(record);
    // `to_host` takes its copy of the host's callback before `on_status` is overwritten, so the
    // wrapper does not call itself. The host hears of the status first. Each `Ok`, not just the
    // first, then sets up GB28181 again with the stream's current parameters.
    parameter.on_status = [this, to_host = parameter.on_status](ErrorCode code, const std::string& text) {
        if (to_host) to_host(code, text);
        if (code == ErrorCode::Ok) _SetUpGb28181();
    };
    parameter.on_major_packet = [this](const Packet& packet) {
        _Outputs.PushMajorPacket(packet);
        _Gb28181.PushPacket(packet);
    };
    parameter.on_sub_packet = [this](const Packet& packet) { _Outputs.PushSubPacket(packet); };
    // `_Pipeline` has to be assigned before `Start`, because the status callback and
    // `_DescribeSource` reach the pipeline through it.
    _Pipeline = DecodeRenderPipeline::CreateInstance(std::move(parameter));
    // Major captures are on from the start, until the host switches them off with
    // `CaptureMajorFrame`; sub captures are not requested here.
    _Pipeline->CaptureMajorFrame(true);
    _Pipeline->Start();
}

PlayerLive::~PlayerLive() {
    // While every member is still whole: the last callbacks may call back into the player.
    _Gb28181.Close();
    _Outputs.Close();
    // Until this returns the pipeline may still deliver packets, so `_Outputs` and `_Gb28181` can
    // be pushed to after their `Close`.
    _Pipeline->Stop();
}

void PlayerLive::Refresh() {
    _Pipeline->Refresh();
}

void PlayerLive::SetGbParameters(const char* device_id, const char* platform_id, const char* platform_address,
                                 const char* platform_port, const char* password, const char* local_port) {
    Shielded(__func__, [&] {
        _Gb28181.SetParameters({TextOrEmpty(device_id), TextOrEmpty(platform_id), TextOrEmpty(platform_address),
                                TextOrEmpty(platform_port), TextOrEmpty(password), TextOrEmpty(local_port)});
    });
}

void PlayerLive::GbStreamSwitch(bool on, StatusCallback callback, void* user) {
    Shielded(__func__, [&] { _Gb28181.Switch(on, BindStatusCallback(callback, user)); });
}

void PlayerLive::SetForwardingFrameRate(uint32_t fps) {
    _Outputs.SetForwardingFrameRate(fps);
}

void PlayerLive::SetTargetResolution(int64_t width, int64_t height) {
    _Outputs.SetTargetResolution(width, height);
}

void PlayerLive::TriggerTargetLock(uint32_t x, uint32_t y) {
    Shielded(__func__, [&] { _Pipeline->TriggerTargetLock(x, y); });
}

void PlayerLive::TriggerViewAngleControl(ZELViewAngleControlType type) {
    Shielded(__func__, [&] { _Pipeline->TriggerViewAngleControl(type); });
}

void PlayerLive::TriggerGimbalPoseControl(int32_t x, int32_t y) {
    Shielded(__func__, [&] { _Pipeline->TriggerGimbalPoseControl(x, y); });
}

void PlayerLive::StartMetaDataPlugin(uint32_t assembly_type, uint32_t provider_type, const char* address, uint16_t port,
                                     StatusCallback callback, void* user, const char* text) {
    // A null address ends the call silently: no plugin is selected and the callback is not called.
    // A null `text`, by contrast, is taken as empty.
    if (!address) return;
    Shielded(__func__, [&] {
        const MetadataPlugins::Selection selection{.assembly_type = ZELMetaDataAssemblyType{assembly_type},
                                                   .provider_type = ZELMetaDataProviderType{provider_type},
                                                   .address = address,
                                                   .port = port,
                                                   .parameter = TextOrEmpty(text)};
        // Binding and selection share one shield, so an exception from either is only logged here.
        _Pipeline->Plugins().SelectMetaDataPlugins(selection, BindStatusCallback(callback, user));
    });
}

void PlayerLive::StopMetaDataPlugin() {
    Shielded(__func__, [&] { _Pipeline->Plugins().Stop(); });
}

void PlayerLive::CaptureMajorFrame(bool on) {
    _Pipeline->CaptureMajorFrame(on);
}

void PlayerLive::CaptureSubFrame(bool on) {
    _Pipeline->CaptureSubFrame(on);
}

void PlayerLive::SetPositionMask(bool on) {
    _Settings().Set(&DisplayOptions::position_mask, on);
}

void PlayerLive::SetHideInterruptScreen(bool on) {
    _Settings().Set(&DisplayOptions::hide_interrupt_screen, on);
}

void PlayerLive::SwitchAdapter(const char* address) {
    Shielded(__func__, [&] { _Pipeline->SwitchAdapter(TextOrEmpty(address)); });
}

OutputSource PlayerLive::_DescribeSource() {
    // Put together anew for each call: the URLs are those given at creation, while pool and stream
    // parameters are whatever the pipeline reports at that moment.
    return {.kind = OutputSource::Kind::Live,
            .device_index = _Pipeline->DeviceIndex(),
            .pool = _Pipeline->Pool(),
            .major_url = _MajorUrl,
            .sub_url = _SubUrl,
            .major = _Pipeline->MajorParameters(),
            .sub = _Pipeline->SubParameters()};
}

void PlayerLive::_SetUpGb28181() {
    // Codec and time base are read from the pipeline at the time of the call, which is why this
    // runs on an `Ok` status and not in the constructor.
    const Demuxer::StreamParameters major = _Pipeline->MajorParameters();
    // Uses the id from the creation record. `SetUavId` changes only the display option, so a later
    // id does not reach GB28181 this way.
    Shielded(__func__, [&] { _Gb28181.SetUp({_UavId, major.codec, major.time_base}); });
}

}  // namespace ZEL

#include "dirododiz/zel_player_playback.h"

#include <algorithm>

#include "zelcommon/zel_adapters.h"
#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

int CheckedAdapter(const Player::InitParameter& record) {
    CheckPlayerRecord(record);
    return ChooseAdapter(record.device_index);
}

void WriteWholeSeconds(double value, int64_t* seconds) {
    if (seconds) *seconds = static_cast<int64_t>(std::clamp<double>(value + FrameTime::kRounding, 0, INT32_MAX));
}

}  // namespace

PlayerPlayback::PlayerPlayback(const InitParameter& record)
    : _MajorPath(TextOrEmpty(record.major_url)),
      _DeviceIndex(CheckedAdapter(record)),
      _Renderer(_DescribeRenderer(record)) {
    _Renderer.Open(_MajorPath, TextOrEmpty(record.sub_url));
    if (record.status_callback) record.status_callback(ZELErrorCodeC_Ok, "Ok", record.status_user);
    _Renderer.Play();
}

PlayerPlayback::~PlayerPlayback() {
    _Outputs.Close();
    _Renderer.Stop();
}

void PlayerPlayback::SetAspectRatio(int32_t num, int32_t den) {
    if (IsPositive({num, den})) PlayerBase::SetAspectRatio(num, den);
}

void PlayerPlayback::GetDuration(int64_t* seconds) {
    WriteWholeSeconds(_Renderer.Major().duration(), seconds);
}

void PlayerPlayback::GetPosition(int64_t* seconds) {
    WriteWholeSeconds(_Renderer.Major().position(), seconds);
}

OutputSource PlayerPlayback::_DescribeSource() {
    return {.kind = OutputSource::Kind::Playback,
            .device_index = _DeviceIndex,
            .pool = _Renderer.Pool(),
            .major_url = _MajorPath,
            .major = _Renderer.Major().video()};
}

PlayerPlaybackRenderer::InitParameter PlayerPlayback::_DescribeRenderer(const InitParameter& record) {
    PlayerPlaybackRenderer::InitParameter parameter{
        .window = record.window,
        .device_index = _DeviceIndex,
        .display = ReadDisplayOptions(record),
        .on_metadata = BindDataCallback(record.data_callback, record.data_user),
        .on_event = BindCallback<void(int)>(record.event_callback, record.status_user),
        .on_error = BindStatusCallback(record.status_callback, record.status_user),
        .on_major_packet = [this](const Packet& packet) { _Outputs.PushMajorPacket(packet); },
    };
    // The record's aspect ratio is the live player's alone: hosts of this one need not fill it.
    parameter.display.aspect_ratio = {1, 1};
    parameter.on_end = BindCallback<void()>(record.end_callback, record.end_user);
    return parameter;
}

}  // namespace ZEL

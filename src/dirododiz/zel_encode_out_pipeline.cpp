#include "dirododiz/zel_encode_out_pipeline.h"

#include <algorithm>
#include <limits>

#include "zelcommon/zel_url.h"
#include "zelencoder/zel_encoder_video.h"
#include "zelmuxer/zel_muxer_reconnecting.h"

namespace ZEL {

namespace {

int EncoderBitRate(int64_t bit_rate) {
    return static_cast<int>(std::clamp<int64_t>(bit_rate, 0, std::numeric_limits<int>::max()));
}

}  // namespace

EncodeOutPipeline::EncodeOutPipeline(const InitParameter& parameter, const std::string& url) {
    _InitializeEncoder(parameter);
    const Muxer::ReconnectingMuxer::Events events{.reopened = [encoder = _Encoder] { encoder->ForceKeyFrame(); }};
    _Muxer = std::make_shared<Muxer::ReconnectingMuxer>(_MuxerParameter(parameter, IsRemoteUrl(url)), url, events);
}

EncodeOutPipeline::EncodeOutPipeline(const InitParameterCustomIO& parameter) {
    _InitializeEncoder(parameter);
    _Muxer = Muxer::VMuxer::CreateInstance(
        Muxer::VMuxer::InitParameterCustomIO{_MuxerParameter(parameter, false), parameter.sink});
}

EncodeOutPipeline::~EncodeOutPipeline() {
    Stop();
}

void EncodeOutPipeline::PushFrame(const std::shared_ptr<TextureAttributes>& frame) {
    if (_Failed) return;
    _TakeLaterBitRate();
    _Encoder->UpdateFrame(frame);
}

void EncodeOutPipeline::Stop() {
    _Encoder->Stop();
    _Muxer->Stop();
}

void EncodeOutPipeline::Close() {
    _Muxer->Close();  // First, since the encoder may be waiting for room in it.
    _Encoder->Close();
}

void EncodeOutPipeline::_InitializeEncoder(const InitParameter& parameter) {
    _LaterBitRate = parameter.later_bit_rate;
    _Encoder = Encoder::VEncoder::CreateInstance({
        .device_index = parameter.device_index,
        .width = parameter.width,
        .height = parameter.height,
        .bit_rate = EncoderBitRate(parameter.bit_rate),
        .frame_rate = parameter.frame_rate,
        .time_base = parameter.time_base,
        // Counted in frames, pictures that come faster than the stated rate would play in slow motion.
        .packet_time_base = parameter.time_base,
        .live = parameter.live,
        .shared_handles = parameter.shared_handles,
        // No packet comes before the first picture, and by then there is a muxer.
        .packet_sink = [this](Packet packet) { _Muxer->PushPacket(std::move(packet)); },
    });
}

void EncodeOutPipeline::_TakeLaterBitRate() {
    if (!_LaterBitRate) return;
    if (const std::optional<int64_t> bit_rate = _LaterBitRate()) {
        _Encoder->SetBitRate(EncoderBitRate(*bit_rate));
        _LaterBitRate = nullptr;
    }
}

Muxer::VMuxer::InitParameter EncodeOutPipeline::_MuxerParameter(const InitParameter& parameter, bool recovers) {
    const auto on_error = [this, recovers, report = parameter.error_callback](ErrorCode code, const std::string& text) {
        _Failed = !recovers;
        if (report) report(code, text);
    };
    return {
        .stream = CopyCodecParameters(_Encoder->GetCodecContext()),
        .frame_rate = parameter.frame_rate,
        .time_base = parameter.time_base,
        .start_time = parameter.start_time,
        .live = parameter.live,
        .cancel = parameter.cancel,
        .position_callback = parameter.position_callback,
        .frame_rate_callback = parameter.frame_rate_callback,
        .error_callback = on_error,
    };
}

}  // namespace ZEL

#include "dirododiz/zel_direct_forwarding_pipeline.h"

#include "zelcommon/zel_adapters.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_url.h"

namespace ZEL {

namespace {

void LogUrls(const char* side, const std::string& major, const std::string& sub) {
    LogInfo("DirectForwardingPipeline: check %s url complete, major url: %s, sub url: %s", side,
            MaskPasswords(major).c_str(), MaskPasswords(sub).c_str());
}

}  // namespace

DirectForwardingPipeline::DirectForwardingPipeline(const InitParameter& parameter)
    : _StatusCallback(parameter.status_callback) {
    const ForwardingRoute& major = parameter.major;
    const ForwardingRoute& sub = parameter.sub;
    if (major.in_url.empty() && sub.in_url.empty()) {
        throw Exception("DirectForwardingPipeline: both in_major_url and in_sub_url is empty",
                        ErrorCode::InvalidParamError, ZEL_HERE);
    }
    LogUrls("input", major.in_url, sub.in_url);
    if (major.out_url.empty() && sub.out_url.empty()) {
        throw Exception("DirectForwardingPipeline: both out_major_url and out_sub_url is empty",
                        ErrorCode::InvalidParamError, ZEL_HERE);
    }
    LogUrls("output", major.out_url, sub.out_url);

    const bool for_player = parameter.frame_output_mode == 0;
    const int device_index = for_player ? ChooseAdapter(parameter.device_index) : parameter.device_index;
    const auto create = [&](bool is_major, const ForwardingRoute& route) -> std::unique_ptr<Forwarder> {
        if (route.out_url.empty()) return nullptr;
        return std::make_unique<Forwarder>(Forwarder::InitParameter{
            .major = is_major,
            .network_input = IsNetworkUrl(major.in_url),
            .forwards_packets = for_player,
            .device_index = device_index,
            .route = route,
            .reencode = is_major ? parameter.reencode_major : std::nullopt,
            .status_callback = [this](ErrorCode code, const std::string& text) { _OnStatus(code, text); }});
    };
    _Major = create(true, major);
    _Sub = create(false, sub);
}

DirectForwardingPipeline::~DirectForwardingPipeline() {
    Stop();
}

void DirectForwardingPipeline::Start() {
    if (_Major) _Major->Start();
    if (_Sub) _Sub->Start();
}

void DirectForwardingPipeline::Stop() {
    const OutputThread::Deadline deadline = OutputThread::PartingDeadline();
    if (_Major) _Major->Finish();
    if (_Sub) _Sub->Finish();
    if (_Major) _Major->Join(deadline);
    if (_Sub) _Sub->Join(deadline);
}

void DirectForwardingPipeline::PushPacket(const Packet& packet) {
    if (_Major && !_Failed) _Major->Push(packet);
}

void DirectForwardingPipeline::PushSubPacket(const Packet& packet) {
    if (_Sub && !_Failed) _Sub->Push(packet);
}

void DirectForwardingPipeline::_OnStatus(ErrorCode code, const std::string& text) {
    if (code != ErrorCode::Ok) _Failed = true;
    if (_StatusCallback) _StatusCallback(code, text);
}

}  // namespace ZEL

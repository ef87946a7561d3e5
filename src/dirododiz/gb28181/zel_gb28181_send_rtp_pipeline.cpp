#include "dirododiz/gb28181/zel_gb28181_send_rtp_pipeline.h"

#include "dirododiz/gb28181/zel_gb28181_source.h"
#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

constexpr char kVirtualHost[] = "__defaultVhost__";
constexpr char kApplication[] = "velmar";
constexpr char kSchema[] = "rtsp";
constexpr int32_t kExpirySeconds = 3600;
constexpr AVRational kDefaultTimeBase{1, 90000};

}  // namespace

/// All that one owner's use of the device consists of.
struct Gb28181SendRtpPipeline::Session {
    Owner owner = nullptr;
    std::string stream;
    std::unique_ptr<Gb28181Source> source;
    bool registered = false;
    StatusSink on_event;
    Owned<gb_server, gb_server_destroy> server;
};

Gb28181SendRtpPipeline& Gb28181SendRtpPipeline::GetInstance() {
    // Never destroyed: a player that the host has left running may use it while the process exits.
    static auto* const instance = new Gb28181SendRtpPipeline;
    return *instance;
}

int Gb28181SendRtpPipeline::Initialize(Owner owner, const InitParameter& parameter) {
    const std::lock_guard lock(_Mutex);
    return _Session ? -1 : _Initialize(owner, parameter);
}

void Gb28181SendRtpPipeline::PushPacket(Owner owner, const Packet& packet) {
    const std::lock_guard lock(_Mutex);
    if (_IsOwner(owner)) _Session->source->PushPacket(packet);
}

bool Gb28181SendRtpPipeline::Register(Owner owner, const InitParameter& parameter, const Gb28181Parameters& platform,
                                      StatusSink on_event) {
    std::unique_ptr<Session> retired;
    const std::lock_guard lock(_Mutex);
    if (!_IsOwner(owner)) {
        if (_Session && _Session->registered) return false;
        retired = _Retire();
        if (_Initialize(owner, parameter) != 0) return false;
    }

    _Session->on_event = std::move(on_event);
    _Session->registered = true;
    const gb_stream_info stream{kSchema,
                                kVirtualHost,
                                kApplication,
                                _Session->stream.c_str(),
                                platform.device_id.c_str(),
                                _Session->source->RtpPort()};
    const gb_platform_info login{.device_id = platform.device_id.c_str(),
                                 .local_port = platform.local_port.c_str(),
                                 .platform_address = platform.platform_address.c_str(),
                                 .platform_port = platform.platform_port.c_str(),
                                 .platform_id = platform.platform_id.c_str(),
                                 .password = platform.password.c_str(),
                                 .expires = kExpirySeconds};
    const gb_extra_info extra{};
    gb_stream_register(&stream, &login, &extra);
    return true;
}

void Gb28181SendRtpPipeline::Unregister(Owner owner, StatusSink on_event) {
    const std::lock_guard lock(_Mutex);
    if (!_IsOwner(owner)) return;
    _Session->on_event = std::move(on_event);
    _Unregister();
}

void Gb28181SendRtpPipeline::Release(Owner owner) {
    std::unique_ptr<Session> retired;
    const std::lock_guard lock(_Mutex);
    if (_IsOwner(owner)) retired = _Retire();
}

bool Gb28181SendRtpPipeline::_IsOwner(Owner owner) const {
    return _Session && _Session->owner == owner;
}

int Gb28181SendRtpPipeline::_Initialize(Owner owner, const InitParameter& parameter) {
    mk_env_init();
    gb_env_init();

    auto session = std::make_unique<Session>();
    session->owner = owner;
    session->stream = parameter.stream;
    session->source = Gb28181Source::Create(kVirtualHost, kApplication, parameter.stream, parameter.codec.get(),
                                            IsPositive(parameter.time_base) ? parameter.time_base : kDefaultTimeBase);
    if (session->source) session->server.reset(gb_server_creat());
    if (!session->server) {
        mk_stop_all_server();
        return -1;
    }

    gb_add_listener(session->server.get());
    const gb_events events{_OnGbStatusEvent, _OnGbStreamRequest, session.get()};
    gb_events_listen(&events);
    _Session = std::move(session);
    return 0;
}

void Gb28181SendRtpPipeline::_Unregister() {
    _Session->source->StopSending();
    _Session->registered = false;
    gb_stream_unregister();
}

std::unique_ptr<Gb28181SendRtpPipeline::Session> Gb28181SendRtpPipeline::_Retire() {
    if (!_Session) return nullptr;
    _Unregister();
    _Session->source.reset();
    mk_stop_all_server();
    return std::move(_Session);
}

void Gb28181SendRtpPipeline::_OnGbStatusEvent(void* session, int kind, int flag, const char* text) {
    Gb28181SendRtpPipeline& self = GetInstance();
    std::unique_lock lock(self._Mutex);
    const StatusSink on_event = self._Session.get() == session ? self._Session->on_event : nullptr;
    lock.unlock();

    if (!on_event) return;
    if (kind == GB_STATUS_REGISTRATION) on_event(flag ? ErrorCode::GbRegistered : ErrorCode::GbNotRegistered, text);
    if (kind == GB_STATUS_STREAM) on_event(flag ? ErrorCode::GbStreamStarted : ErrorCode::GbStreamStopped, text);
}

void Gb28181SendRtpPipeline::_OnGbStreamRequest(void* session, int request, const gb_device_info* info) {
    Gb28181SendRtpPipeline& self = GetInstance();
    const std::lock_guard lock(self._Mutex);
    if (self._Session.get() != session || !self._Session->registered) return;

    if (request == GB_REQUEST_START) {
        self._Session->source->StartSending(gb_device_info_get_rtp_dst_ip(info), gb_device_info_get_rtp_dst_port(info),
                                            gb_device_info_get_rtp_ssrc(info), gb_device_info_get_rtp_transport(info),
                                            _OnSendResult);
    } else if (request == GB_REQUEST_STOP) {
        self._Session->source->StopSending();
    } else {
        self._Unregister();
    }
}

/// Takes no lock: the network thread that calls it may be the one that a release of the device is waiting for.
void Gb28181SendRtpPipeline::_OnSendResult(void* ssrc, uint16_t, int status, const char* text) {
    if (status == 0) return;
    Print("%s\n", text);
    LogError("Gb28181SendRtpPipeline: %s", text);
    // The platform would otherwise wait for a stream that never comes; hearing the end, it may ask again.
    gb_stream_hang_up(Gb28181Source::SsrcOf(ssrc), text);
}

}  // namespace ZEL

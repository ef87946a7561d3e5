#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "companions/zu_gb_api/zu_gb_api.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_media.h"

namespace ZEL {

/// The host's six texts; `Player::SetGbParameters` says what they mean.
struct Gb28181Parameters {
    std::string device_id;
    std::string platform_id;
    std::string platform_address;
    std::string platform_port;
    std::string password;
    std::string local_port;
};

/// The process's one GB/T 28181 device: it registers with a platform, and sends a live stream where that asks for it.
///
/// It serves one owner at a time and ignores the calls of any other. Any thread may call, also from inside an event.
class Gb28181SendRtpPipeline {
public:
    using Owner = const void*;

    struct InitParameter {
        std::string stream;  ///< The aircraft's identifier.
        SharedCodecParameters codec;
        AVRational time_base{0, 0};  ///< 1/90000 when it is not positive.
    };

    static Gb28181SendRtpPipeline& GetInstance();

    /// Makes `owner` the owner and returns 0. Returns -1, disturbing nothing, when there is an owner already or the
    /// stream is not H.264.
    int Initialize(Owner owner, const InitParameter& parameter);

    /// Never blocks. The oldest packet is dropped when 51 are waiting.
    void PushPacket(Owner owner, const Packet& packet);

    /// Registers with the platform, after taking the device over from any owner that has not. False when it cannot be
    /// had. `on_event` receives the four `Gb...` codes, on the signalling thread.
    bool Register(Owner owner, const InitParameter& parameter, const Gb28181Parameters& platform, StatusSink on_event);
    void Unregister(Owner owner, StatusSink on_event);

    /// Unregisters and gives the device up. Waits for a running event, and up to a second for the platform.
    void Release(Owner owner);

private:
    struct Session;

    Gb28181SendRtpPipeline() = default;

    bool _IsOwner(Owner owner) const;
    int _Initialize(Owner owner, const InitParameter& parameter);
    void _Unregister();
    /// The session is then destroyed without the lock, which its signalling thread may be waiting for.
    std::unique_ptr<Session> _Retire();

    static void _OnGbStatusEvent(void* session, int kind, int flag, const char* text);
    static void _OnGbStreamRequest(void* session, int request, const gb_device_info* info);
    static void _OnSendResult(void* ssrc, uint16_t local_port, int status, const char* text);

    std::mutex _Mutex;
    std::unique_ptr<Session> _Session;
};

}  // namespace ZEL

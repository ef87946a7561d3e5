#include "companions/zu_gb_api/zu_gb_api.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sofia-sip/su_log.h>
#include <sofia-sip/su_uniqueid.h>

#include "companions/shield.h"
#include "companions/zu_gb_api/device.h"
#include "platform/system/process.h"

namespace ZEL::Gb {
namespace {

using namespace std::chrono_literals;

constexpr auto kFarewellTime = 1s;
constexpr auto kLongestStep = 1000ms;

/// At exit sofia-sip deletes its thread key even if it never made one, and so hits key 0: the host's, or GLib's, whose
/// idle threads then abort the process. Its first random number makes the key.
[[gnu::constructor]] void MakeSofiaThreadKey() {
    su_random();
}

/// Runs one `Device` after another on the server's thread, as other threads ask for them.
class Server {
public:
    void Listen(const gb_events& events) {
        const std::lock_guard lock(_Mutex);
        _Events = events;
    }

    /// Empty settings ask for no registration.
    void Want(std::optional<Settings> settings) {
        const std::lock_guard lock(_Mutex);
        if (settings == _Wanted) return;
        _Wanted = std::move(settings);
        _Wake();
    }

    void HangUp(uint32_t ssrc, std::string reason) {
        const std::lock_guard lock(_Mutex);
        _HangUps.emplace_back(ssrc, std::move(reason));
        _Interrupt();
    }

    void End() {
        const std::lock_guard lock(_Mutex);
        _Events = {};
        _Ending = true;
        _Wake();
    }

    void Run() {
        while (auto settings = _AwaitSettings()) Shield([&] { _Serve(*settings); });
        // A wake-up that is never read would keep the root's descriptors open.
        if (const Root root = _ExchangeRoot(nullptr)) su_root_step(root.get(), 0);
    }

private:
    using Root = Owned<su_root_t, su_root_destroy>;

    Root _ExchangeRoot(Root root) {
        const std::lock_guard lock(_Mutex);
        return std::exchange(_Root, std::move(root));
    }

    void _Wake() {
        _Superseded = true;
        _Changed.notify_all();
        _Interrupt();
    }

    /// Ends the thread's present step.
    void _Interrupt() {
        su_msg_r message = SU_MSG_R_INIT;
        const auto nothing = [](su_root_magic_t*, su_msg_r, su_msg_arg_t*) {};
        if (_Root && su_msg_create(message, su_root_task(_Root.get()), su_task_null, nothing, 0) == 0) {
            su_msg_send(message);
        }
    }

    std::optional<Settings> _AwaitSettings() {
        std::unique_lock lock(_Mutex);
        _Changed.wait(lock, [&] { return _Ending || (_Superseded && _Wanted); });
        if (_Ending) return std::nullopt;
        _Superseded = false;
        _HangUps.clear();
        return _Wanted;
    }

    void _Serve(const Settings& settings) {
        if (!_Root) _ExchangeRoot(Root(su_root_create(nullptr)));
        if (!_Root) return _OnStatus(GB_STATUS_REGISTRATION, false, "registration failed: out of resources");

        const auto step_until = [&](Device::Clock::time_point time) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(time - Device::Clock::now());
            su_root_step(_Root.get(), std::clamp(wait, 0ms, kLongestStep).count());
        };
        Device device(_Root.get(), settings,
                      {std::bind_front(&Server::_OnStatus, this), std::bind_front(&Server::_OnRequest, this)});
        while (!_IsSuperseded()) {
            for (const auto& [ssrc, reason] : _TakeHangUps()) device.HangUp(ssrc, reason);
            step_until(device.Work());
        }

        device.Leave();
        const auto deadline = Device::Clock::now() + kFarewellTime;
        while (!device.HasLeft() && Device::Clock::now() < deadline) step_until(deadline);
    }

    std::vector<std::pair<uint32_t, std::string>> _TakeHangUps() {
        const std::lock_guard lock(_Mutex);
        return std::exchange(_HangUps, {});
    }

    bool _IsSuperseded() {
        const std::lock_guard lock(_Mutex);
        return _Superseded;
    }

    gb_events _Listener() {
        const std::lock_guard lock(_Mutex);
        return _Events;
    }

    void _OnStatus(int kind, bool up, const std::string& text) {
        const gb_events events = _Listener();
        if (events.on_status) events.on_status(events.context, kind, up, text.c_str());
    }

    void _OnRequest(int request, const gb_device_info& target) {
        // A device that is on its way out must not start a stream, nor have its successor unregistered.
        if (request != GB_REQUEST_STOP && _IsSuperseded()) return;
        const gb_events events = _Listener();
        if (events.on_request) events.on_request(events.context, request, &target);
    }

    std::mutex _Mutex;
    std::condition_variable _Changed;
    gb_events _Events{};
    std::optional<Settings> _Wanted;
    bool _Superseded = false;                                ///< `_Wanted` has changed since the thread last took it.
    std::vector<std::pair<uint32_t, std::string>> _HangUps;  ///< For the device that is being served.
    bool _Ending = false;
    Root _Root;  ///< Made, stepped and destroyed by the thread; others only wake it.
};

/// The server that `gb_add_listener` chose.
struct Listening {
    std::mutex mutex;
    std::weak_ptr<Server> server;
};

Listening& TheListening() {
    // Never destroyed: a server's callback may still be running when the process exits.
    static auto* const listening = new Listening;
    return *listening;
}

template <typename Use>
void WithListeningServer(Use use) {
    Shield([&] {
        const std::lock_guard lock(TheListening().mutex);
        if (const auto server = TheListening().server.lock()) use(*server);
    });
}

}  // namespace
}  // namespace ZEL::Gb

using namespace ZEL;
using namespace ZEL::Gb;

struct gb_server {
    std::shared_ptr<Server> state = std::make_shared<Server>();
    std::thread thread{[server = state] {
        Platform::PrepareThread("zel-gb-sip");
        Shield([&] { server->Run(); });
    }};
};

void gb_env_init() {
    // su_init is left out on purpose: all it would add is to ignore SIGPIPE for the whole process.
    static std::once_flag once;
    std::call_once(once, [] {
        su_log_redirect(
            su_log_default, [](void*, const char*, va_list) {}, nullptr);
    });
}

gb_server* gb_server_creat() {
    return Shield(nullptr, [] { return new gb_server; });
}

void gb_add_listener(gb_server* server) {
    const std::lock_guard lock(TheListening().mutex);
    TheListening().server = server->state;
}

void gb_server_destroy(gb_server* server) {
    if (!server) return;
    const std::unique_ptr<gb_server> owned(server);
    server->state->End();
    // Inside a callback the thread cannot be waited for. It has its own share of the state, and ends by itself.
    if (server->thread.get_id() == std::this_thread::get_id()) {
        server->thread.detach();
    } else {
        server->thread.join();
    }
}

const char* gb_device_info_get_rtp_dst_ip(const gb_device_info* info) {
    return info->address.c_str();
}

const char* gb_device_info_get_rtp_dst_port(const gb_device_info* info) {
    return info->port.c_str();
}

int gb_device_info_get_rtp_ssrc(const gb_device_info* info) {
    return static_cast<int>(info->ssrc);
}

uint8_t gb_device_info_get_rtp_transport(const gb_device_info* info) {
    return info->tcp;
}

void gb_events_listen(const gb_events* events) {
    WithListeningServer([&](Server& server) { server.Listen(*events); });
}

void gb_stream_register(const gb_stream_info* stream, const gb_platform_info* platform, const gb_extra_info* extra) {
    WithListeningServer([&](Server& server) { server.Want(Settings(*stream, *platform, *extra)); });
}

void gb_stream_unregister() {
    WithListeningServer([](Server& server) { server.Want(std::nullopt); });
}

void gb_stream_hang_up(uint32_t ssrc, const char* reason) {
    WithListeningServer([&](Server& server) { server.HangUp(ssrc, reason ? reason : ""); });
}

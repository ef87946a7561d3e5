#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "companions/zu_gb_api/bodies.h"
#include "companions/zu_gb_api/sip_link.h"

namespace ZEL::Gb {

/// The device as one platform sees it, from its first registration to its farewell. Used only on the thread that steps
/// its root, which is also where its events are raised.
class Device {
public:
    using Clock = std::chrono::steady_clock;

    struct Events {
        std::function<void(int kind, bool up, const std::string& text)> on_status;
        std::function<void(int request, const gb_device_info& target)> on_request;
    };

    Device(su_root_t* root, Settings settings, Events events);

    /// Does what is due, and says when to be called again. Call it also after every step of the root.
    Clock::time_point Work();

    /// Ends the call to `ssrc`, if it is the one going on, as `gb_stream_hang_up` says.
    void HangUp(uint32_t ssrc, const std::string& reason);
    /// Ends the stream and withdraws the registration. `Work` is not called afterwards.
    void Leave();
    bool HasLeft() const { return !_Link || !_Link->IsBusy(); }

private:
    struct Call {
        Leg dialog;
        Incoming invitation;  ///< Until it is acknowledged.
        gb_device_info target;
    };

    struct Attempt {
        std::chrono::seconds expires;  ///< 0 withdraws the registration.
        int challenges = 0;            ///< Answered so far.
    };

    void _BeginRegistration();
    void _Register(Attempt attempt, const msg_header_t* authorization = nullptr);
    void _OnRegistrarResponse(Attempt attempt, const sip_t& response);
    void _OnRegistered(const sip_t& response);
    void _OnRegistrationFailed(const std::string& reason, bool for_good);
    void _SendKeepalive();
    void _Report(bool registered, const std::string& text);

    int _OnRequest(nta_leg_t* leg, nta_incoming_t* transaction, const sip_t& request);
    int _OnMessage(nta_incoming_t* transaction, const sip_t& request);
    int _OnInvite(nta_incoming_t* transaction, const sip_t& request);
    void _OnAcknowledgement(const sip_t* request);
    void _HangUp(const std::string& reason);
    void _EndCall(const std::string& reason);

    static constexpr Clock::time_point kNever = Clock::time_point::max();

    su_root_t* const _Root;
    const Settings _Settings;
    const Events _Events;
    std::unique_ptr<SipLink> _Link;
    std::optional<Call> _Call;
    bool _Registered = false;
    bool _EverRegistered = false;
    bool _Leaving = false;
    std::string _LastReport;
    uint32_t _Serial = 0;
    Clock::time_point _NextRegistration = Clock::now();
    Clock::time_point _NextKeepalive = kNever;
};

}  // namespace ZEL::Gb

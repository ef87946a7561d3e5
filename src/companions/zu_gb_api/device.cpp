#include "companions/zu_gb_api/device.h"

#include <algorithm>
#include <utility>

#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/sip_util.h>

#include "companions/shield.h"

namespace ZEL::Gb {
namespace {

using namespace std::chrono_literals;

constexpr auto kRetryPeriod = 5s;
constexpr int kMaxChallenges = 2;  // A second one may only mean that the nonce had gone stale.

enum Status {
    kTakenOver = 0,
    kOk = 200,
    kUnauthorized = 401,
    kForbidden = 403,
    kNotFound = 404,
    kProxyUnauthorized = 407,
    kNoSuchCall = 481,
    kNotAcceptable = 488,
    kNotImplemented = 501,
};

int StatusOf(const sip_t& response) {
    return response.sip_status->st_status;
}

bool IsSuccess(const sip_t& response) {
    return StatusOf(response) / 100 == 2;
}

bool IsChallenge(const sip_t& response) {
    return StatusOf(response) == kUnauthorized || StatusOf(response) == kProxyUnauthorized;
}

std::string DescribeFailure(const sip_t& response) {
    if (nta_sip_is_internal(&response)) return "the platform does not answer";
    // The standard's phrase, since the platform's own may be in any encoding.
    const char* const phrase = sip_status_phrase(StatusOf(response));
    return "the platform answers " + std::to_string(StatusOf(response)) + ' ' + (phrase ? phrase : "");
}

std::string_view BodyOf(const sip_t& message) {
    return message.sip_payload ? std::string_view(message.sip_payload->pl_data, message.sip_payload->pl_len) : "";
}

}  // namespace

Device::Device(su_root_t* root, Settings settings, Events events)
    : _Root(root), _Settings(std::move(settings)), _Events(std::move(events)) {}

Device::Clock::time_point Device::Work() {
    try {
        if (Clock::now() >= _NextRegistration) _BeginRegistration();
        if (Clock::now() >= _NextKeepalive) _SendKeepalive();
    } catch (const std::exception& error) {
        _OnRegistrationFailed(error.what(), false);
    }
    return std::min(_NextRegistration, _NextKeepalive);
}

void Device::HangUp(uint32_t ssrc, const std::string& reason) {
    if (_Call && !_Call->invitation && _Call->target.ssrc == ssrc) _HangUp(reason);
}

void Device::Leave() {
    _Leaving = true;
    _HangUp("the device unregisters");
    if (!_Registered) return _Link.reset();
    _Report(false, "unregistered");
    _Register({.expires = 0s});
}

void Device::_BeginRegistration() {
    _NextRegistration = kNever;
    if (const std::string problem = _Settings.Problem(); !problem.empty()) return _OnRegistrationFailed(problem, true);

    if (!_Registered) {
        // Either end may have another address since the last attempt.
        _Link.reset();
        _Link = std::make_unique<SipLink>(_Root, _Settings, [this](auto* leg, auto* transaction, const sip_t& request) {
            return _OnRequest(leg, transaction, request);
        });
    }
    _Register({.expires = _Settings.expires});
}

void Device::_Register(Attempt attempt, const msg_header_t* authorization) {
    _Link->Register(attempt.expires, authorization, [this, attempt](const sip_t& response) {
        try {
            _OnRegistrarResponse(attempt, response);
        } catch (const std::exception& error) {
            _OnRegistrationFailed(error.what(), false);
        }
    });
}

void Device::_OnRegistrarResponse(Attempt attempt, const sip_t& response) {
    if (_Leaving && attempt.expires != 0s) return;
    if (IsChallenge(response) && attempt.challenges < kMaxChallenges) {
        const Owned<su_home_t, su_home_unref> home(static_cast<su_home_t*>(su_home_new(sizeof(su_home_t))));
        const msg_header_t* const answer = AnswerChallenge(home.get(), _Settings, response);
        if (answer) return _Register({attempt.expires, attempt.challenges + 1}, answer);
    }
    if (_Leaving) return;
    if (IsSuccess(response)) return _OnRegistered(response);

    // Repeating a wrong password gets a device locked out; one that has worked before deserves more attempts.
    const bool wrong_password = attempt.challenges > 0 && (IsChallenge(response) || StatusOf(response) == kForbidden);
    _OnRegistrationFailed(DescribeFailure(response), wrong_password && !_EverRegistered);
}

void Device::_OnRegistered(const sip_t& response) {
    const std::chrono::seconds granted(sip_contact_expires(response.sip_contact, response.sip_expires,
                                                           response.sip_date, _Settings.expires.count(), sip_now()));
    const std::chrono::milliseconds lifetime = granted > 0s ? std::min(granted, _Settings.expires) : _Settings.expires;
    _NextRegistration = Clock::now() + lifetime * 3 / 4;
    if (!_Registered) _NextKeepalive = Clock::now() + _Settings.keepalive;
    _EverRegistered = true;
    _Report(true, "registered");
}

void Device::_OnRegistrationFailed(const std::string& reason, bool for_good) {
    _NextRegistration = for_good ? kNever : Clock::now() + kRetryPeriod;
    _NextKeepalive = kNever;
    _HangUp("the registration is lost");
    if (for_good) _Events.on_request(GB_REQUEST_UNREGISTER, {});
    _Report(false, "registration failed: " + reason);
}

void Device::_SendKeepalive() {
    _NextKeepalive = Clock::now() + _Settings.keepalive;
    _Link->Message(MakeKeepalive(_Settings, ++_Serial), [this](const sip_t& response) {
        // The platform may have restarted and forgotten the device. Registering again either mends that or fails.
        if (!IsSuccess(response) && _Registered && _NextRegistration != kNever) _NextRegistration = Clock::now();
    });
}

void Device::_Report(bool registered, const std::string& text) {
    _Registered = registered;
    if (std::exchange(_LastReport, text) != text) _Events.on_status(GB_STATUS_REGISTRATION, registered, text);
}

int Device::_OnRequest(nta_leg_t* leg, nta_incoming_t* transaction, const sip_t& request) {
    const bool in_call = _Call && _Call->dialog.get() == leg;
    switch (request.sip_request->rq_method) {
        case sip_method_ack:  // Never answered: a status only has the stack drop it.
            if (in_call) _OnAcknowledgement(&request);
            return kOk;
        case sip_method_options:
            return kOk;
        case sip_method_message:
            return _OnMessage(transaction, request);
        case sip_method_invite:
            if (in_call) return kNotAcceptable;
            return request.sip_to->a_tag ? kNoSuchCall : _OnInvite(transaction, request);
        case sip_method_bye:
            if (!in_call) return kNoSuchCall;
            _EndCall("the platform has hung up");
            return kOk;
        default:
            return kNotImplemented;
    }
}

int Device::_OnMessage(nta_incoming_t* transaction, const sip_t& request) {
    // A platform's first query may overtake its answer to the registration, so that is not asked for here.
    const auto answer = AnswerQuery(_Settings, BodyOf(request));
    if (!answer) return kNotImplemented;
    nta_incoming_treply(transaction, SIP_200_OK, TAG_END());
    Shield([&] { _Link->Message(*answer); });
    nta_incoming_destroy(transaction);
    return kTakenOver;
}

int Device::_OnInvite(nta_incoming_t* transaction, const sip_t& request) {
    if (!_Registered) return kForbidden;
    const char* const channel = request.sip_request->rq_url->url_user;
    if (!channel || (channel != _Settings.channel_id && channel != _Settings.device_id)) return kNotFound;
    const auto target = ParseOffer(BodyOf(request));
    if (!target) return kNotAcceptable;

    // A platform that has lost track of its call invites again without hanging up.
    _HangUp("the platform has asked for it anew");
    const std::string answer = MakeAnswer(_Settings, _Link->LocalAddress(), *target);
    _Call = Call{.dialog = _Link->OpenDialog(transaction, request), .target = *target};
    _Call->invitation.reset(transaction);

    const auto on_acknowledgement = [](nta_incoming_magic_t* self, nta_incoming_t*, const sip_t* message) {
        Shield([&] { reinterpret_cast<Device*>(self)->_OnAcknowledgement(message); });
        return 0;
    };
    nta_incoming_bind(transaction, on_acknowledgement, reinterpret_cast<nta_incoming_magic_t*>(this));
    nta_incoming_treply(transaction, SIP_200_OK, SIPTAG_CONTACT_STR(_Link->Contact().c_str()),
                        SIPTAG_CONTENT_TYPE_STR("application/sdp"), SIPTAG_PAYLOAD_STR(answer.c_str()), TAG_END());
    return kTakenOver;
}

void Device::_OnAcknowledgement(const sip_t* request) {
    if (!_Call || !_Call->invitation) return;
    if (!request) return _HangUp("the platform has not acknowledged");
    if (request->sip_request->rq_method != sip_method_ack) return;

    _Call->invitation.reset();
    const gb_device_info& target = _Call->target;
    _Events.on_request(GB_REQUEST_START, target);
    _Events.on_status(
        GB_STATUS_STREAM, true,
        "stream started: to " + target.address + ':' + target.port + (target.tcp ? " over TCP" : " over UDP"));
}

void Device::_HangUp(const std::string& reason) {
    if (!_Call) return;
    Shield([&] { _Link->Bye(_Call->dialog.get()); });
    _EndCall(reason);
}

void Device::_EndCall(const std::string& reason) {
    const bool started = !_Call->invitation;
    const gb_device_info target = _Call->target;
    _Call.reset();
    if (!started) return;
    _Events.on_request(GB_REQUEST_STOP, target);
    _Events.on_status(GB_STATUS_STREAM, false, "stream stopped: " + reason);
}

}  // namespace ZEL::Gb

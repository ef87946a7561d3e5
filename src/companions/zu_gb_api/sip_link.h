#pragma once

#include <functional>
#include <map>
#include <string>

#include <sofia-sip/nta.h>
#include <sofia-sip/sip_tag.h>

#include "companions/zu_gb_api/settings.h"
#include "platform/owned.h"

namespace ZEL::Gb {

using Leg = Owned<nta_leg_t, nta_leg_destroy>;
using Incoming = Owned<nta_incoming_t, nta_incoming_destroy>;

/// A SIP port that talks to one platform and turns everybody else away. Used only on the thread that steps its root.
class SipLink {
public:
    /// Receives a final response, which the stack makes up when none comes. It must not destroy the link.
    using ResponseHandler = std::function<void(const sip_t& response)>;
    /// Returns the status to answer with, or 0 when it has taken the transaction over. `leg` tells the dialog.
    using RequestHandler = std::function<int(nta_leg_t* leg, nta_incoming_t* transaction, const sip_t& request)>;

    /// Throws, with a text for the user, when the platform cannot be reached or no port can be opened.
    SipLink(su_root_t* root, const Settings& settings, RequestHandler on_request);

    const std::string& LocalAddress() const { return _LocalAddress; }
    const std::string& Contact() const { return _Contact; }

    /// `authorization` may be null. All registrations of a link are one call, as registrars expect.
    void Register(std::chrono::seconds expires, const msg_header_t* authorization, ResponseHandler on_response);
    void Message(const std::string& xml, ResponseHandler on_response = {});
    void Bye(nta_leg_t* dialog);
    /// Whether any request still waits for its response.
    bool IsBusy() const { return !_Requests.empty(); }

    /// The dialog that an invitation opens.
    Leg OpenDialog(nta_incoming_t* transaction, const sip_t& invitation);

private:
    struct Request {
        Owned<nta_outgoing_t, nta_outgoing_destroy> transaction;
        ResponseHandler on_response;
    };

    static int _OnRequest(nta_leg_magic_t* magic, nta_leg_t* leg, nta_incoming_t* transaction, const sip_t* request);
    static int _OnResponse(nta_outgoing_magic_t* magic, nta_outgoing_t* transaction, const sip_t* response);

    void _FindAddresses();
    void _OpenPort(su_root_t* root);
    Leg _OpenLeg(const std::string& to_id);
    bool _IsFromPlatform(nta_incoming_t* transaction, const sip_t& request) const;
    void _Send(nta_leg_t* leg, sip_method_t method, const char* uri, const tagi_t* headers, ResponseHandler handler);

    const Settings& _Settings;
    const RequestHandler _Handler;
    std::string _PlatformAddress;
    std::string _LocalAddress;
    std::string _Contact;
    Owned<nta_agent_t, nta_agent_destroy> _Agent;
    Leg _DefaultLeg;
    Leg _RegistrationLeg;
    std::map<nta_outgoing_t*, Request> _Requests;
};

/// The header that answers a digest challenge, allocated from `home`. Null for any other kind of challenge, whose
/// answer would give the password away.
const msg_header_t* AnswerChallenge(su_home_t* home, const Settings& settings, const sip_t& response);

}  // namespace ZEL::Gb

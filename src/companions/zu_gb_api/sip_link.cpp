#include "companions/zu_gb_api/sip_link.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <sofia-sip/auth_client.h>
#include <sofia-sip/msg_addr.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su_string.h>

#include "companions/shield.h"

namespace ZEL::Gb {
namespace {

constexpr unsigned kTransactionTimeoutMs = 8000;  // Five transmissions; SIP's usual 32 s keep the user guessing.
constexpr unsigned kLargestDatagram = 65535;      // There is no TCP for the stack to send long messages over.
constexpr int kForbidden = 403;
constexpr int kServerError = 500;

}  // namespace

SipLink::SipLink(su_root_t* root, const Settings& settings, RequestHandler on_request)
    : _Settings(settings), _Handler(std::move(on_request)) {
    _FindAddresses();
    _OpenPort(root);
    auto* const magic = reinterpret_cast<nta_leg_magic_t*>(this);
    _DefaultLeg.reset(nta_leg_tcreate(_Agent.get(), _OnRequest, magic, NTATAG_NO_DIALOG(1), TAG_END()));
    _RegistrationLeg = _OpenLeg(settings.device_id);
}

void SipLink::Register(std::chrono::seconds expires, const msg_header_t* authorization, ResponseHandler on_response) {
    const std::string seconds = std::to_string(expires.count());
    const tagi_t headers[] = {{SIPTAG_CONTACT_STR(_Contact.c_str())},
                              {SIPTAG_EXPIRES_STR(seconds.c_str())},
                              {SIPTAG_HEADER(reinterpret_cast<const sip_header_t*>(authorization))},
                              {TAG_END()}};
    _Send(_RegistrationLeg.get(), sip_method_register, _Settings.Uri(_Settings.platform_id).c_str(), headers,
          std::move(on_response));
}

void SipLink::Message(const std::string& xml, ResponseHandler on_response) {
    const tagi_t headers[] = {
        {SIPTAG_CONTENT_TYPE_STR("Application/MANSCDP+xml")}, {SIPTAG_PAYLOAD_STR(xml.c_str())}, {TAG_END()}};
    _Send(_OpenLeg(_Settings.platform_id).get(), sip_method_message, _Settings.Uri(_Settings.platform_id).c_str(),
          headers, std::move(on_response));
}

void SipLink::Bye(nta_leg_t* dialog) {
    _Send(dialog, sip_method_bye, nullptr, nullptr, {});
}

Leg SipLink::OpenDialog(nta_incoming_t* transaction, const sip_t& invitation) {
    Leg leg(nta_leg_tcreate(_Agent.get(), _OnRequest, reinterpret_cast<nta_leg_magic_t*>(this),
                            SIPTAG_CALL_ID(invitation.sip_call_id), SIPTAG_FROM(invitation.sip_to),
                            SIPTAG_TO(invitation.sip_from), NTATAG_REMOTE_CSEQ(invitation.sip_cseq->cs_seq),
                            TAG_END()));
    if (!leg) throw std::bad_alloc();
    nta_incoming_tag(transaction, nta_leg_tag(leg.get(), nullptr));
    nta_leg_server_route(leg.get(), invitation.sip_record_route, invitation.sip_contact);
    return leg;
}

int SipLink::_OnRequest(nta_leg_magic_t* magic, nta_leg_t* leg, nta_incoming_t* transaction, const sip_t* request) {
    auto& self = *reinterpret_cast<SipLink*>(magic);
    return Shield(kServerError, [&] {
        return self._IsFromPlatform(transaction, *request) ? self._Handler(leg, transaction, *request) : kForbidden;
    });
}

int SipLink::_OnResponse(nta_outgoing_magic_t* magic, nta_outgoing_t* transaction, const sip_t* response) {
    if (!response || response->sip_status->st_status < 200) return 0;
    const auto request = reinterpret_cast<SipLink*>(magic)->_Requests.extract(transaction);
    if (request && request.mapped().on_response) Shield([&] { request.mapped().on_response(*response); });
    return 0;
}

void SipLink::_FindAddresses() {
    using asio::ip::udp;
    asio::io_context context;
    std::error_code error;
    const auto found = udp::resolver(context).resolve(udp::v4(), _Settings.platform_address,
                                                      std::to_string(*_Settings.platform_port), {}, error);
    // Connecting a datagram socket sends nothing, but has the system choose the adapter that leads there.
    udp::socket probe(context);
    if (!error) probe.connect(*found.begin(), error);
    if (error) throw std::runtime_error("the platform cannot be reached: " + error.message());
    _PlatformAddress = probe.remote_endpoint().address().to_string();
    _LocalAddress = probe.local_endpoint().address().to_string();
}

void SipLink::_OpenPort(su_root_t* root) {
    const auto open = [&](const std::string& port) {
        const std::string url = "sip:" + _LocalAddress + ':' + port + ";transport=udp";
        _Agent.reset(nta_agent_create(root, URL_STRING_MAKE(url.c_str()), nullptr, nullptr, NTATAG_UA(1),
                                      NTATAG_SIP_T1X64(kTransactionTimeoutMs), NTATAG_UDP_MTU(kLargestDatagram),
                                      TAG_END()));
    };
    if (*_Settings.local_port != 0) open(std::to_string(*_Settings.local_port));
    if (!_Agent) open("*");
    if (!_Agent) throw std::runtime_error("no local port can be opened");

    const char* const port = nta_agent_via(_Agent.get())->v_port;
    _Contact = "<sip:" + _Settings.device_id + '@' + _LocalAddress + ':' + (port ? port : SIP_DEFAULT_SERV) + '>';
}

Leg SipLink::_OpenLeg(const std::string& to_id) {
    const std::string from = '<' + _Settings.Uri(_Settings.device_id) + '>';
    const std::string to = '<' + _Settings.Uri(to_id) + '>';
    Leg leg(nta_leg_tcreate(_Agent.get(), nullptr, nullptr, SIPTAG_FROM_STR(from.c_str()), SIPTAG_TO_STR(to.c_str()),
                            TAG_END()));
    if (!leg || !nta_leg_tag(leg.get(), nullptr)) throw std::bad_alloc();
    return leg;
}

bool SipLink::_IsFromPlatform(nta_incoming_t* transaction, const sip_t& request) const {
    const Owned<msg_t, msg_destroy> message(nta_incoming_getrequest(transaction));
    const asio::ip::address_v4 source(ntohl(msg_addr(message.get())->su_sin.sin_addr.s_addr));
    const char* const sender = request.sip_from->a_url->url_user;
    return source.to_string() == _PlatformAddress && sender && sender == _Settings.platform_id;
}

void SipLink::_Send(nta_leg_t* leg, sip_method_t method, const char* uri, const tagi_t* headers,
                    ResponseHandler handler) {
    // Whatever a request's own address says, it goes to the platform.
    const std::string route =
        "sip:" + _PlatformAddress + ':' + std::to_string(*_Settings.platform_port) + ";transport=udp";
    nta_outgoing_t* const transaction =
        nta_outgoing_tcreate(leg, _OnResponse, reinterpret_cast<nta_outgoing_magic_t*>(this),
                             URL_STRING_MAKE(route.c_str()), method, nullptr, URL_STRING_MAKE(uri), TAG_NEXT(headers));
    if (!transaction) throw std::runtime_error("a request cannot be sent");
    Request& request = _Requests[transaction];
    request.transaction.reset(transaction);
    request.on_response = std::move(handler);
}

const msg_header_t* AnswerChallenge(su_home_t* home, const Settings& settings, const sip_t& response) {
    const bool from_proxy = response.sip_www_authenticate == nullptr;
    const msg_auth_t* const challenge = from_proxy ? response.sip_proxy_authenticate : response.sip_www_authenticate;
    if (!challenge) return nullptr;

    auth_client_t* client = nullptr;
    msg_header_t* header = nullptr;
    auc_challenge(&client, home, challenge, from_proxy ? sip_proxy_authorization_class : sip_authorization_class);
    auc_all_credentials(&client, "Digest", nullptr, settings.device_id.c_str(), settings.password.c_str());
    auc_authorization_headers(&client, home, "REGISTER", url_make(home, settings.Uri(settings.platform_id).c_str()),
                              nullptr, &header);
    return header;
}

}  // namespace ZEL::Gb

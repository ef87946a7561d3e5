#include "companions/zu_webrtc/negotiation.h"

#include <string_view>
#include <utility>

#include "companions/zu_webrtc/failure.h"

namespace ZEL::Rtc {
namespace {

constexpr char kLargestMessage[] = "262144";  // Unless the offer says so, texts stop at 64 KiB.
constexpr char kMalformed[] = "the answer is not valid SDP";
constexpr std::pair<const char*, GChecksumType> kHashes[] = {{"sha-1", G_CHECKSUM_SHA1},
                                                             {"sha-256", G_CHECKSUM_SHA256},
                                                             {"sha-384", G_CHECKSUM_SHA384},
                                                             {"sha-512", G_CHECKSUM_SHA512}};

void UnrefPromise(GstPromise* promise) {
    gst_promise_unref(promise);
}

using Promise = Owned<GstPromise, UnrefPromise>;

/// Runs one of the element's actions to its end. A failure's text begins with `context`.
Promise Act(GstElement* webrtc, const char* action, void* argument, const std::string& context) {
    Promise promise(gst_promise_new());
    g_signal_emit_by_name(webrtc, action, argument, promise.get());
    if (gst_promise_wait(promise.get()) != GST_PROMISE_RESULT_REPLIED) throw Failure(EBADMSG, context);

    const GstStructure* const reply = gst_promise_get_reply(promise.get());
    GlibError error;
    if (reply) gst_structure_get(reply, "error", G_TYPE_ERROR, error.Address(), nullptr);
    if (error) throw Failure(EBADMSG, context + ": " + error.Text());
    return promise;
}

Description LocalDescription(GstElement* webrtc) {
    return Description(GetProperty<GstWebRTCSessionDescription*>(webrtc, "local-description"));
}

std::string_view TextOf(const char* text) {
    return text ? text : "";
}

/// An attribute of a media section, or else of the session.
std::string_view Attribute(const GstSDPMessage* sdp, guint index, const char* name) {
    const char* const own = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(sdp, index), name);
    return TextOf(own ? own : gst_sdp_message_get_attribute_val(sdp, name));
}

/// Whether a fingerprint, such as "sha-256 4A:AD:...", is that of this certificate.
bool IsFingerprintOf(std::string_view pem, std::string fingerprint) {
    // What is left without the "BEGIN" and "END" lines is the certificate in base 64.
    pem.remove_prefix(std::min(pem.find('\n'), pem.size()));
    gsize size = 0;
    const Owned<guchar, g_free> der(g_base64_decode(std::string(pem.substr(0, pem.find('-'))).c_str(), &size));

    std::erase(fingerprint, ':');
    for (const auto& [name, type] : kHashes) {
        const GlibText digest(g_compute_checksum_for_data(type, der.get(), size));
        if (size > 0 &&
            g_ascii_strcasecmp(fingerprint.c_str(), (std::string(name) + ' ' + digest.get()).c_str()) == 0) {
            return true;
        }
    }
    return false;
}

/// Whether the answer bundles on the first section, as offered. It may leave the rest out, or bundle nothing.
bool KeepsBundle(const GstSDPMessage* offer, const GstSDPMessage* answer) {
    const auto group_of = [](const GstSDPMessage* sdp) {
        const std::string_view group = TextOf(gst_sdp_message_get_attribute_val(sdp, "group"));
        return group.substr(0, group.find_last_not_of(' ') + 1);
    };
    const std::string_view group = group_of(answer);
    return !group.starts_with("BUNDLE") || group == group_of(offer) ||
           group == "BUNDLE " + std::string(Attribute(offer, 0, "mid"));
}

/// The element connects without it all the same, and piles up the pictures for a section that is inactive.
bool CarriesH264(const GstSDPMedia* video) {
    if (video->port == 0 || gst_sdp_media_get_attribute_val(video, "inactive")) return false;
    for (guint index = 0; const char* const map = gst_sdp_media_get_attribute_val_n(video, "rtpmap", index); ++index) {
        if (TextOf(GlibText(g_ascii_strup(map, -1)).get()).find(" H264/90000") != std::string_view::npos) return true;
    }
    return false;
}

/// The element trusts an answer to fit its offer, and aborts the process over some that do not.
void CheckAnswer(const GstSDPMessage* offer, const GstSDPMessage* answer) {
    if (gst_sdp_message_medias_len(answer) != gst_sdp_message_medias_len(offer) || !KeepsBundle(offer, answer)) {
        throw Failure(EBADMSG, kMalformed);
    }
    for (guint index = 0; index < gst_sdp_message_medias_len(offer); ++index) {
        const GstSDPMedia* const offered = gst_sdp_message_get_media(offer, index);
        const GstSDPMedia* const media = gst_sdp_message_get_media(answer, index);
        if (TextOf(media->media) != offered->media || gst_sdp_media_formats_len(media) == 0 ||
            Attribute(answer, index, "mid") != Attribute(offer, index, "mid")) {
            throw Failure(EBADMSG, kMalformed);
        }
        if (TextOf(media->media) != "video") continue;
        if (!CarriesH264(media)) throw Failure(EACCES, "the server does not take H.264 video");
        if (Attribute(answer, index, "fingerprint").empty()) throw Failure(EBADMSG, kMalformed);
    }
}

}  // namespace

void BeginOffer(GstElement* webrtc) {
    const std::string context = "no offer can be made";
    const Promise promise = Act(webrtc, "create-offer", nullptr, context);
    GstWebRTCSessionDescription* made = nullptr;
    gst_structure_get(gst_promise_get_reply(promise.get()), "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &made,
                      nullptr);
    const Description offer(made);
    if (!offer) throw Failure(EIO, context);

    for (guint index = 0; index < gst_sdp_message_medias_len(offer->sdp); ++index) {
        auto* const media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(offer->sdp, index));
        if (TextOf(media->media) == "application") {
            gst_sdp_media_add_attribute(media, "max-message-size", kLargestMessage);
        }
    }
    Act(webrtc, "set-local-description", offer.get(), context);
}

std::string GetOffer(GstElement* webrtc) {
    return GlibText(gst_sdp_message_as_text(LocalDescription(webrtc)->sdp)).get();
}

void AcceptAnswer(GstElement* webrtc, const std::string& sdp) {
    if (!sdp.starts_with("v=0")) throw Failure(EBADMSG, kMalformed);
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new_from_text(sdp.c_str(), &message);
    const Description answer(gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message));
    CheckAnswer(LocalDescription(webrtc)->sdp, message);
    Act(webrtc, "set-remote-description", answer.get(), kMalformed);
}

void CheckPeerCertificate(GstElement* webrtc) {
    // Everything is bundled on one transport, that of the first section.
    const Description answer(GetProperty<GstWebRTCSessionDescription*>(webrtc, "remote-description"));
    const auto decoders = FindElements(webrtc, "dtlssrtpdec");
    const GlibText pem(decoders.empty() ? nullptr : GetProperty<char*>(decoders.front().get(), "peer-pem"));
    if (!IsFingerprintOf(TextOf(pem.get()), std::string(Attribute(answer->sdp, 0, "fingerprint")))) {
        throw Failure(EKEYREJECTED, "the peer's certificate is not the one that the server announced");
    }
}

}  // namespace ZEL::Rtc

/// Offer and answer on a webrtcbin. Each step waits for the element's own thread and throws `Failure`.
#pragma once

#include <string>

#include "companions/zu_webrtc/gstreamer.h"

namespace ZEL::Rtc {

/// Makes the offer the local description, which starts the gathering of candidates.
void BeginOffer(GstElement* webrtc);
/// The offer with the candidates gathered so far.
std::string GetOffer(GstElement* webrtc);
void AcceptAnswer(GstElement* webrtc, const std::string& sdp);
/// Once connected: holds the peer to the fingerprint in its answer, which the element itself does not.
void CheckPeerCertificate(GstElement* webrtc);

}  // namespace ZEL::Rtc

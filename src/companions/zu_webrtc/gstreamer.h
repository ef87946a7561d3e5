/// GStreamer as WebRTC uses it: the shared owning types, and the start that checks for WebRTC's own elements.
#pragma once

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include "platform/gstreamer/gstreamer.h"

namespace ZEL::Rtc {

using Platform::Gst::Caps;
using Platform::Gst::FindElements;
using Platform::Gst::GetProperty;
using Platform::Gst::GlibError;
using Platform::Gst::GlibText;
using Platform::Gst::Object;

using Description = Owned<GstWebRTCSessionDescription, gst_webrtc_session_description_free>;

/// Starts GStreamer on first use. Throws `Failure` when it, or one of the plugins that WebRTC needs, is missing.
void StartGstreamer();

}  // namespace ZEL::Rtc

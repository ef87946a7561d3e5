/// GStreamer's objects as owning types, and its start.
#pragma once

#include <string>
#include <vector>

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include "platform/owned.h"

namespace ZEL::Rtc {

template <typename T>
using Object = Owned<T, g_object_unref>;

inline void UnrefCaps(GstCaps* caps) {
    gst_caps_unref(caps);
}

using Caps = Owned<GstCaps, UnrefCaps>;
using Description = Owned<GstWebRTCSessionDescription, gst_webrtc_session_description_free>;
using GlibText = Owned<char, g_free>;

/// Receives the error of a GLib call.
class GlibError {
public:
    GlibError() = default;
    GlibError(const GlibError&) = delete;
    GlibError& operator=(const GlibError&) = delete;
    ~GlibError() { g_clear_error(&_Error); }

    GError** Address() { return &_Error; }
    explicit operator bool() const { return _Error != nullptr; }
    std::string Text() const { return _Error ? _Error->message : "no reason given"; }

private:
    GError* _Error = nullptr;
};

template <typename T>
T GetProperty(void* object, const char* name) {
    T value{};
    g_object_get(object, name, &value, nullptr);
    return value;
}

/// The elements of one kind in a bin, at any depth.
std::vector<Object<GstElement>> FindElements(GstElement* bin, const char* factory);

/// Starts GStreamer on first use. Throws `Failure` when it, or one of the plugins that WebRTC needs, is missing.
void StartGstreamer();

}  // namespace ZEL::Rtc

/// GStreamer's objects as owning types, its start, and the hand-over of an appsink's pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <gst/gst.h>

#include "platform/owned.h"

namespace ZEL::Platform::Gst {

template <typename T>
using Object = Owned<T, g_object_unref>;

inline void UnrefCaps(GstCaps* caps) {
    gst_caps_unref(caps);
}

using Caps = Owned<GstCaps, UnrefCaps>;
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

/// Starts GStreamer on first use. What is wrong, when it does not start or one of `elements` is not installed; else
/// empty.
std::string StartGstreamer(std::span<const char* const> elements);

/// GStreamer's threads come from pools, and are ordered by GLib's locks, which a thread sanitizer does not see. What
/// one thread makes for a callback of GStreamer's is handed over under one lock of ours: `HandOver` once it is made,
/// and `HandedOver` wherever a callback reads it or lets it go.
std::mutex& HandOverLock();

inline void HandOver() {
    const std::lock_guard lock(HandOverLock());
}

template <typename Use>
auto HandedOver(Use&& use) {
    const std::lock_guard lock(HandOverLock());
    return use();
}

/// One buffer of encoded video, as an appsink hands it over.
struct Picture {
    std::vector<uint8_t> bytes;
    uint64_t pts = 0;  ///< Nanoseconds of the pipeline's time; 0 when it has none.
    bool key = false;
    /// It ends with the packet that has the RTP marker bit: nothing more of its picture is to come.
    bool marker = false;
};

/// Hands each buffer that reaches an appsink to `on_picture`, on the pipeline's thread. What `on_picture` throws is
/// taken for an error of the stream. The function lives as long as the sink, or until it is replaced.
void OnEachPicture(GstElement* sink, std::function<void(Picture)> on_picture);

}  // namespace ZEL::Platform::Gst

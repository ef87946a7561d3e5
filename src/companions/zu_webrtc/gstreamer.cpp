#include "companions/zu_webrtc/gstreamer.h"

#include <gio/gio.h>

#include "companions/zu_webrtc/failure.h"
#include "platform/system/process.h"

namespace ZEL::Rtc {
namespace {

/// What webrtcbin makes for itself, and only warns about when it is missing.
constexpr const char* kHiddenElements[] = {"nicesrc", "dtlssrtpenc", "srtpenc", "sctpenc", "rtpbin"};

/// What went wrong; empty when nothing did.
std::string Start() {
    gst_segtrap_set_enabled(false);
    g_type_class_ref(G_TYPE_SOCKET);

    GlibError error;
    if (!gst_init_check(nullptr, nullptr, error.Address())) return "GStreamer does not start: " + error.Text();
    for (const std::string name : kHiddenElements) {
        const Object<GstElementFactory> factory(gst_element_factory_find(name.c_str()));
        const Object<GstPluginFeature> loaded(factory ? gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get()))
                                                      : nullptr);
        if (!loaded) return "the GStreamer element " + name + " is not installed";
    }
    return "";
}

}  // namespace

std::vector<Object<GstElement>> FindElements(GstElement* bin, const char* factory) {
    const Owned<GstIterator, gst_iterator_free> all(gst_bin_iterate_all_by_element_factory_name(GST_BIN(bin), factory));
    std::vector<Object<GstElement>> found;
    for (GValue item = G_VALUE_INIT;; g_value_unset(&item)) {
        const GstIteratorResult result = gst_iterator_next(all.get(), &item);
        if (result == GST_ITERATOR_OK) {
            found.emplace_back(GST_ELEMENT(g_value_dup_object(&item)));
        } else if (result == GST_ITERATOR_RESYNC) {
            found.clear();
            gst_iterator_resync(all.get());
        } else {
            return found;
        }
    }
}

void StartGstreamer() {
    // The signals are the host's. GStreamer would catch SIGSEGV while it loads plugins, and GLib's sockets and the SRTP
    // library each have SIGPIPE ignored on first use, which is therefore brought forward to here.
    static const std::string problem = [] {
        std::string result;
        Platform::KeepingSigpipeAction([&] { result = Start(); });
        return result;
    }();
    if (!problem.empty()) throw Failure(ENOPKG, problem);
}

}  // namespace ZEL::Rtc

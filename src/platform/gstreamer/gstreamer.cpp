/*
 * Starts GStreamer, checks that elements can be loaded, finds elements in a bin and passes an
 * appsink's samples to a C++ function. `OnEachPicture` puts that function on the heap as the
 * callback's user data, `OnSample` copies it from there for each sample, and the sink's destroy
 * notification deletes it. The copy and the deletion both happen under the hand-over lock.
 */
#include "platform/gstreamer/gstreamer.h"

#include <mutex>

#include <gio/gio.h>
#include <gst/app/gstappsink.h>

#include "platform/system/process.h"

namespace ZEL::Platform::Gst {
namespace {

using PictureSink = std::function<void(Picture)>;

void UnrefSample(GstSample* sample) {
    gst_sample_unref(sample);
}

/// What went wrong; empty when nothing did.
std::string Start() {
    // Has to precede the initialisation, which may already load plugins.
    gst_segtrap_set_enabled(false);
    // The reference is never given back, so the class stays initialised.
    g_type_class_ref(G_TYPE_SOCKET);

    GlibError error;
    if (!gst_init_check(nullptr, nullptr, error.Address())) return "GStreamer does not start: " + error.Text();
    return "";
}

GstFlowReturn OnSample(GstAppSink* sink, void* user) {
    const Owned<GstSample, UnrefSample> sample(gst_app_sink_pull_sample(sink));
    // The pull gives null at the end of the stream or when the sink has stopped, which is no
    // error.
    if (!sample) return GST_FLOW_OK;
    // Only the copy is made under the lock, which all sinks share; a slow receiver then holds up
    // no other.
    const PictureSink sink_function = HandedOver([&] { return *static_cast<PictureSink*>(user); });
    try {
        GstBuffer* const buffer = gst_sample_get_buffer(sample.get());
        Picture picture{.bytes = std::vector<uint8_t>(gst_buffer_get_size(buffer)),
                        .pts = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : 0,
                        .key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT),
                        .marker = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_MARKER)};
        // Gathers the buffer's memory blocks, however many, into the one vector.
        gst_buffer_extract(buffer, 0, picture.bytes.data(), picture.bytes.size());
        sink_function(std::move(picture));
        return GST_FLOW_OK;
    } catch (...) {
        // An exception must not unwind through GStreamer's C frames.
        return GST_FLOW_ERROR;
    }
}

}  // namespace

std::vector<Object<GstElement>> FindElements(GstElement* bin, const char* factory) {
    const Owned<GstIterator, gst_iterator_free> all(gst_bin_iterate_all_by_element_factory_name(GST_BIN(bin), factory));
    std::vector<Object<GstElement>> found;
    for (GValue item = G_VALUE_INIT;; g_value_unset(&item)) {
        const GstIteratorResult result = gst_iterator_next(all.get(), &item);
        if (result == GST_ITERATOR_OK) {
            // Takes a reference of its own, since the loop's `g_value_unset` drops the one in
            // `item`.
            found.emplace_back(GST_ELEMENT(g_value_dup_object(&item)));
        } else if (result == GST_ITERATOR_RESYNC) {
            // The bin changed during the walk, which begins again; keeping the earlier finds would
            // list them twice.
            found.clear();
            gst_iterator_resync(all.get());
        } else {
            // The end and an error are treated alike: what was found so far is returned.
            return found;
        }
    }
}

std::string StartGstreamer(std::span<const char* const> elements) {
    // The signals are the host's. GStreamer would catch SIGSEGV while it loads plugins, and GLib's sockets and the SRTP
    // library each have SIGPIPE ignored on first use, which is therefore brought forward to here.
    static const std::string problem = [] {
        std::string result;
        KeepingSigpipeAction([&] { result = Start(); });
        return result;
    }();
    // The start is tried once per process, and a failure is remembered for later calls. The
    // elements are checked on every call.
    if (!problem.empty()) return problem;
    std::string missing;
    KeepingSigpipeAction([&] {
        for (const std::string name : elements) {
            const Object<GstElementFactory> factory(gst_element_factory_find(name.c_str()));
            // Finding a factory only shows that the registry knows it; loading shows that its
            // plugin can be used. The first failure ends the search.
            const Object<GstPluginFeature> loaded(factory ? gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get()))
                                                          : nullptr);
            if (!loaded) return void(missing = "the GStreamer element " + name + " is not installed");
        }
    });
    return missing;
}

void OnEachPicture(GstElement* sink, std::function<void(Picture)> on_picture) {
    // May be a local, as the sink copies the structure.
    GstAppSinkCallbacks callbacks{.new_sample = OnSample};
    const auto forget = [](void* user) { HandedOver([&] { delete static_cast<PictureSink*>(user); }); };
    auto* const sink_function = new PictureSink(std::move(on_picture));
    // Must come after the function is built and before the sink can call it: a callback that takes
    // the lock later then sees it complete.
    HandOver();
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, sink_function, forget);
}

std::mutex& HandOverLock() {
    static std::mutex lock;  // constant-initialised, and never destroyed while a pipeline's thread may use it
    return lock;
}

}  // namespace ZEL::Platform::Gst

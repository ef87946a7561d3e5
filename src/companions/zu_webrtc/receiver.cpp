#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include <gst/app/gstappsink.h>

#include "companions/shield.h"
#include "companions/zu_webrtc/connection.h"
#include "companions/zu_webrtc/zu_webrtc.h"

using namespace ZEL;
using namespace ZEL::Rtc;

namespace {

constexpr std::array<uint8_t, 6> kDelimiter{0, 0, 0, 1, 9, 0xF0};  // Its last byte allows any kind of picture.
constexpr uint64_t kClockRate = 90000;

void UnrefSample(GstSample* sample) {
    gst_sample_unref(sample);
}

/// The picture with its delimiter at the end instead of the beginning.
std::vector<uint8_t> WithClosingDelimiter(GstBuffer* buffer) {
    const size_t size = gst_buffer_get_size(buffer);
    const bool delimited = size >= kDelimiter.size() && gst_buffer_memcmp(buffer, 0, kDelimiter.data(), 5) == 0;
    const size_t offset = delimited ? kDelimiter.size() : 0;

    std::vector<uint8_t> bytes(size - offset + kDelimiter.size());
    gst_buffer_extract(buffer, offset, bytes.data(), size - offset);
    std::copy_backward(kDelimiter.begin(), kDelimiter.end(), bytes.end());
    return bytes;
}

}  // namespace

struct zu_rtc_reciever final : Connection {
    zu_rtc_reciever() : Connection(Peer::AlwaysSends) {}
    ~zu_rtc_reciever() override { Close(); }

    zu_rtc_packet_callback on_packet = nullptr;
    void* packet_user = nullptr;

private:
    std::string _Describe() const override {
        // Packets in order pass the jitter buffer at once: its latency is only the time to wait for a lost one.
        return "webrtcbin name=webrtc bundle-policy=max-bundle latency=200 "
               "rtph264depay name=depay request-keyframe=true ! video/x-h264,stream-format=byte-stream,alignment=au ! "
               "appsink name=sink sync=false async=false enable-last-sample=false";
    }

    void _Prepare(GstElement* webrtc) override {
        GstAppSinkCallbacks callbacks{.new_sample = _OnSample};
        gst_app_sink_set_callbacks(GST_APP_SINK(_Element("sink")), &callbacks, this, nullptr);
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(_OnPadAdded), _Element("depay"));

        const Caps caps(gst_caps_from_string(kVideoCaps));
        GstWebRTCRTPTransceiver* added = nullptr;
        g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps.get(),
                              &added);
        g_object_set(Object<GstWebRTCRTPTransceiver>(added).get(), "do-nack", true, nullptr);
    }

    static void _OnPadAdded(GstElement*, GstPad* pad, GstElement* depay) {
        gst_pad_link(pad, Object<GstPad>(gst_element_get_static_pad(depay, "sink")).get());
    }

    static GstFlowReturn _OnSample(GstAppSink* sink, void* receiver) {
        auto& self = *static_cast<zu_rtc_reciever*>(receiver);
        const Owned<GstSample, UnrefSample> sample(gst_app_sink_pull_sample(sink));
        if (!sample) return GST_FLOW_OK;
        return Shield(GST_FLOW_ERROR, [&] {
            GstBuffer* const buffer = gst_sample_get_buffer(sample.get());
            const auto bytes = WithClosingDelimiter(buffer);
            const auto timestamp = gst_util_uint64_scale_round(GST_BUFFER_PTS(buffer), kClockRate, GST_SECOND);
            const bool key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
            self._UnlessDismantled([&] {
                if (self.on_packet) self.on_packet(bytes.data(), bytes.size(), timestamp, key, self.packet_user);
            });
            return GST_FLOW_OK;
        });
    }
};

zu_rtc_reciever* zu_rtc_reciever_create() {
    return Shield(nullptr, [] { return new zu_rtc_reciever; });
}

void zu_rtc_reciever_set_packet_callback(zu_rtc_reciever* receiver, zu_rtc_packet_callback callback, void* user) {
    receiver->on_packet = callback;
    receiver->packet_user = user;
}

void zu_rtc_reciever_set_connect_state_changed_callback(zu_rtc_reciever* receiver, zu_rtc_state_callback callback,
                                                        void* user) {
    Shield([&] { receiver->SetStateCallback([=](int state) { callback(state, user); }); });
}

int zu_rtc_reciever_open(zu_rtc_reciever* receiver, const char* url) {
    return receiver->Open(url);
}

const char* zu_rtc_reciever_get_error(const zu_rtc_reciever* receiver) {
    return receiver->Error();
}

void zu_rtc_reciever_close(zu_rtc_reciever* receiver) {
    receiver->Close();
}

void zu_rtc_reciever_destroy(zu_rtc_reciever* receiver) {
    delete receiver;
}

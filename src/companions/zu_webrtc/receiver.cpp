/*
 * Receives H.264 through a webrtcbin pipeline and hands it to the host one picture at a time,
 * behind a C interface. `_Describe` gives the pipeline as text, and `_Prepare` ties its ends: pads
 * that webrtcbin adds are linked to `depay`, and pictures that reach `sink` go to `_OnPicture`.
 * There a picture gets its closing delimiter and its 90 kHz time before the callback sees it. The
 * callback is a plain field without a lock, so it has to be set before opening.
 */
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "companions/shield.h"
#include "companions/zu_webrtc/connection.h"
#include "companions/zu_webrtc/zu_webrtc.h"

using namespace ZEL;
using namespace ZEL::Rtc;

namespace {

constexpr std::array<uint8_t, 6> kDelimiter{0, 0, 0, 1, 9, 0xF0};  // Its last byte allows any kind of picture.
constexpr uint64_t kClockRate = 90000;

/// Moves the picture's delimiter from its beginning to its end.
void CloseWithDelimiter(std::vector<uint8_t>& bytes) {
    // Five of the six bytes are compared, as the last varies with the kinds of picture allowed,
    // but all six are erased, hence the size check. A picture that begins with 0 0 0 1 9 0x10
    // loses these bytes and ends with 0 0 0 1 9 0xF0.
    const bool delimited =
        bytes.size() >= kDelimiter.size() && std::equal(kDelimiter.begin(), kDelimiter.end() - 1, bytes.begin());
    if (delimited) bytes.erase(bytes.begin(), bytes.begin() + kDelimiter.size());
    bytes.insert(bytes.end(), kDelimiter.begin(), kDelimiter.end());
}

}  // namespace

struct zu_rtc_reciever final : Connection {
    zu_rtc_reciever() : Connection(Peer::AlwaysSends) {}
    // Closes while this object is still whole: once the base destructor runs, `on_packet` and the
    // overrides are gone.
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
        Platform::Gst::OnEachPicture(_Element("sink"), [this](Platform::Gst::Picture picture) { _OnPicture(picture); });
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(_OnPadAdded), _Element("depay"));

        // Nothing local feeds webrtcbin here, so without this transceiver the offer would have no
        // video section.
        const Caps caps(gst_caps_from_string(kVideoCaps));
        GstWebRTCRTPTransceiver* added = nullptr;
        g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps.get(),
                              &added);
        g_object_set(Object<GstWebRTCRTPTransceiver>(added).get(), "do-nack", true, nullptr);
    }

    static void _OnPadAdded(GstElement*, GstPad* pad, GstElement* depay) {
        gst_pad_link(pad, Object<GstPad>(gst_element_get_static_pad(depay, "sink")).get());
    }

    void _OnPicture(Platform::Gst::Picture& picture) {
        CloseWithDelimiter(picture.bytes);
        // Turns nanoseconds into 90 kHz ticks: 33333333 ns is 2999.99997 ticks, rounded to 3000.
        // The callback takes the low 32 bits, which wrap after about 13 hours.
        const auto timestamp = gst_util_uint64_scale_round(picture.pts, kClockRate, GST_SECOND);
        _UnlessDismantled([&] {
            // The bytes go away with `picture`, so the callback must copy what it keeps.
            if (on_packet) on_packet(picture.bytes.data(), picture.bytes.size(), timestamp, picture.key, packet_user);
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

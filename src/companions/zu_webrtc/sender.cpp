/*
 * Sends H.264 pictures and text through a webrtcbin pipeline, behind a C interface. `_Describe`
 * writes the pipeline from `has_stream` and `mtu`, so both must be set before opening. `_Prepare`
 * finds `_Source` and makes `_Channel`, which `SendMedia` and `SendString` use inside
 * `_WhileOpen`. A picture's time comes from the caller's stamps, summed up in `_Ticks`, and not
 * from a clock.
 */
#include <algorithm>
#include <optional>

#include <gst/app/gstappsrc.h>

#include "companions/shield.h"
#include "companions/zu_webrtc/connection.h"
#include "companions/zu_webrtc/failure.h"
#include "companions/zu_webrtc/zu_webrtc.h"

using namespace ZEL;
using namespace ZEL::Rtc;

namespace {

constexpr int kHeaderRoom = 300;  // For IP, UDP and SRTP, and for the tunnels on the way.
// Keeps the payloader's packet size positive for a small or zero `mtu`: 1500 gives 1500 - 300 =
// 1200, and 0 gives 576 - 300 = 276.
constexpr int kSmallestMtu = 576;
constexpr uint64_t kClockRate = 90000;
constexpr uint64_t kLargestTextBacklog = 4 << 20;

}  // namespace

struct zu_rtc_sender final : Connection {
    zu_rtc_sender() : Connection(Peer::OnlyReplies) {}
    ~zu_rtc_sender() override { Close(); }

    bool has_stream = false;
    int mtu = 0;

    int SendMedia(const uint8_t* data, int size, uint32_t timestamp) {
        return _WhileOpen([&] {
            // The difference is right across the wrap of the 32 bits.
            _Ticks += std::max(0, static_cast<int32_t>(timestamp - _LastTimestamp.value_or(timestamp)));
            // Stored also when the stamp went back, which itself adds nothing: the stamps 1000,
            // 900, 1000 give the ticks 0, 0, 100. Across the wrap, 4294967000 followed by 704 adds
            // 1000.
            _LastTimestamp = timestamp;

            GstBuffer* const buffer = gst_buffer_new_memdup(data, size);
            // Rounded up, so that turning it back into ticks with rounding down gives the same
            // tick: tick 1 is 11111.1 ns, and 11112 ns gives 1 again where 11111 ns would give 0.
            GST_BUFFER_PTS(buffer) = gst_util_uint64_scale_ceil(_Ticks, GST_SECOND, kClockRate);
            _ExpectReply();
            // The push takes over the buffer even when it fails, so it is not released here.
            return gst_app_src_push_buffer(_Source, buffer) == GST_FLOW_OK ? 0 : EPIPE;
        });
    }

    int SendString(const char* text) {
        return _WhileOpen([&] {
            const auto state = GetProperty<GstWebRTCDataChannelState>(_Channel.get(), "ready-state");
            if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) return ENOTCONN;
            if (!g_utf8_validate(text, -1, nullptr)) return EILSEQ;
            // Counts the bytes that still wait, without this text, so at exactly 4 MiB one more
            // text is taken.
            if (GetProperty<guint64>(_Channel.get(), "buffered-amount") > kLargestTextBacklog) return ENOBUFS;
            GlibError error;
            return gst_webrtc_data_channel_send_string_full(_Channel.get(), text, error.Address()) ? 0 : EMSGSIZE;
        });
    }

private:
    std::string _Describe() const override {
        if (!has_stream) throw Failure(EINVAL, "no stream has been added");
        // The caps are replaced so that the stream's own profile, known only later, cannot contradict the offer.
        const std::string ssrc = std::to_string(_Ssrc);
        return "appsrc name=source is-live=true format=time caps=video/x-h264,stream-format=byte-stream,alignment=au ! "
               "rtph264pay pt=96 config-interval=-1 aggregate-mode=zero-latency ssrc=" +
               ssrc + " mtu=" + std::to_string(std::max(mtu, kSmallestMtu) - kHeaderRoom) +
               " ! capssetter join=false replace=true caps=\"" + _Caps() +
               "\" ! webrtcbin name=webrtc bundle-policy=max-bundle";
    }

    std::string _Caps() const { return kVideoCaps + (",ssrc=(uint)" + std::to_string(_Ssrc)); }

    void _Prepare(GstElement* webrtc) override {
        _Source = GST_APP_SRC(_Element("source"));

        GstWebRTCRTPTransceiver* found = nullptr;
        // Transceiver 0 is the one that webrtcbin made when the description linked the payloader's
        // branch to it. Left as it is, it would also offer to receive video.
        g_signal_emit_by_name(webrtc, "get-transceiver", 0, &found);
        const Caps caps(gst_caps_from_string(_Caps().c_str()));
        g_object_set(Object<GstWebRTCRTPTransceiver>(found).get(), "direction",
                     GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences", caps.get(), "do-nack", true,
                     nullptr);

        GstWebRTCDataChannel* channel = nullptr;
        // The channel must exist when the offer is made, or the offer has no section for it.
        g_signal_emit_by_name(webrtc, "create-data-channel", "metadata", nullptr, &channel);
        _Channel.reset(channel);
        if (!_Channel) throw Failure(EIO, "no data channel can be made");
    }

    void _OnConnected(GstElement* webrtc) override {
        // The caller keeps the pace. Stamps that run ahead of the clock must not hold pictures back.
        for (const auto& pacer : FindElements(webrtc, "clocksync")) g_object_set(pacer.get(), "sync", false, nullptr);
    }

    // Never 0, and drawn once for each sender, because the payloader, the caps after it and the
    // codec preferences have to name the same one.
    const uint32_t _Ssrc = g_random_int_range(1, INT32_MAX);
    GstAppSrc* _Source = nullptr;
    Object<GstWebRTCDataChannel> _Channel;
    std::optional<uint32_t> _LastTimestamp;
    // Has 64 bits, so that the picture times keep rising when the caller's 32-bit stamps wrap.
    uint64_t _Ticks = 0;
};

zu_rtc_sender* zu_rtc_sender_create() {
    return Shield(nullptr, [] { return new zu_rtc_sender; });
}

void zu_rtc_sender_set_connect_state_changed_callback(zu_rtc_sender* sender, zu_rtc_state_callback callback,
                                                      void* user) {
    Shield([&] { sender->SetStateCallback([=](int state) { callback(state, user); }); });
}

void zu_rtc_sender_add_stream(zu_rtc_sender* sender) {
    sender->has_stream = true;
}

int zu_rtc_sender_open(zu_rtc_sender* sender, const char* url, int mtu) {
    sender->mtu = mtu;
    return sender->Open(url);
}

const char* zu_rtc_sender_get_error(const zu_rtc_sender* sender) {
    return sender->Error();
}

int zu_rtc_sender_send_media(zu_rtc_sender* sender, const uint8_t* data, int size, uint32_t timestamp, int stream) {
    // A negative size would become a huge unsigned one when the data is copied.
    if (stream != 0 || size <= 0) return EINVAL;
    return Shield(ENOMEM, [&] { return sender->SendMedia(data, size, timestamp); });
}

int zu_rtc_sender_send_string(zu_rtc_sender* sender, const char* text) {
    return Shield(ENOMEM, [&] { return sender->SendString(text); });
}

void zu_rtc_sender_close(zu_rtc_sender* sender) {
    sender->Close();
}

void zu_rtc_sender_destroy(zu_rtc_sender* sender) {
    delete sender;
}

/*
 * Sends H.264 packets to a media server from a thread of its own. The constructor opens the
 * connection first and starts the thread last, so a failed open throws with no thread running.
 * `PushPacket` only fills the queue; the thread pops each packet, converts, stamps and sends it,
 * then sends the metadata text. A lost connection or `Close` discards the queue, which ends the
 * thread's loop, and `_Ended` tells `Stop` that the thread is done with the sender and the error
 * callback.
 */
#include "zelmuxer/zel_muxer_video_webrtc.h"

#include <algorithm>
#include <cmath>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_plugins.h"
#include "zelcommon/zel_webrtc.h"

namespace ZEL::Muxer {
namespace {

constexpr AVRational kRtpTimeBase{1, 90000};
constexpr int kMtu = 1500;
constexpr ZELMetaDataAssemblyType kTextAssembly{1};

const AVCodecParameters& RequireH264(const SharedCodecParameters& stream) {
    if (!stream || stream->codec_id != AV_CODEC_ID_H264) {
        throw Exception("VMuxer: WebRTC carries H.264 only", ErrorCode::Unsupported, ZEL_HERE);
    }
    return *stream;
}

}  // namespace

// One frame in ticks of 90 kHz: 30 frames a second give 3000. The floor of 1 keeps the stamps
// rising at extreme rates.
RtpClock::RtpClock(AVRational time_base, AVRational frame_rate)
    : _TimeBase(time_base), _Frame(std::max<int64_t>(av_rescale_q(1, av_inv_q(frame_rate), kRtpTimeBase), 1)) {}

uint32_t RtpClock::Stamp(int64_t pts) {
    int64_t time = _Last;
    if (pts != AV_NOPTS_VALUE) {
        if (!_Base) _Base = pts;
        time = av_rescale_q(av_sat_sub64(pts, *_Base), _TimeBase, kRtpTimeBase);
    }
    // At 30 frames a second, times of 0, 3000 and 6000 become 3000, 6000 and 9000, since none is
    // after the last stamp; after a gap, 15000 stays 15000.
    _Last = time > _Last ? time : av_sat_add64(_Last, _Frame);
    // `_Last` keeps rising in 64 bits, while the cast wraps the stamp at 2^32, after about 13
    // hours.
    return static_cast<uint32_t>(_Last);
}

VMuxerWebRtc::VMuxerWebRtc(const InitParameterWebRtc& parameter)
    : _Parameter(parameter),
      _Plugin(CreateAssemblyPlugin(kTextAssembly)),
      _Converter(RequireH264(parameter.stream)),
      _Clock(parameter.TimeBase(), parameter.FrameRate()),
      _Queue(parameter.live) {
    _Open(MakeSignallingUrl(parameter.url, "push"));
    _Thread = Thread("zel-mux-webrtc", [this] { _SenderThread(); });
}

void VMuxerWebRtc::PushPacket(Packet packet) {
    if (packet) _Queue.Push(std::move(packet));
}

int VMuxerWebRtc::GetCurrentFramerate() {
    return static_cast<int>(std::lround(av_q2d(_Parameter.FrameRate())));
}

void VMuxerWebRtc::Stop() {
    _Queue.Finish();
    // The error callback runs on the sender thread and may call this; waiting there for `_Ended`
    // would never finish.
    if (!_Thread.IsCurrent()) _Ended.Wait();
}

void VMuxerWebRtc::Close() {
    // Set before the queue is discarded, so that the thread, once woken, reports no error for a
    // wanted close.
    _Closing = true;
    _Queue.Discard();
    Stop();
}

void VMuxerWebRtc::_Open(const std::string& url) {
    _Sender.reset(Allocated(zu_rtc_sender_create()));
    zu_rtc_sender_set_connect_state_changed_callback(_Sender.get(), _OnConnectStateChanged, this);
    zu_rtc_sender_add_stream(_Sender.get());

    const std::stop_callback cancel(_Parameter.cancel, [this] { zu_rtc_sender_close(_Sender.get()); });
    if (const int result = zu_rtc_sender_open(_Sender.get(), url.c_str(), kMtu); result != 0) {
        throw RtcError(
            result, Format("Could not open rtc, error code: %d (%s)", result, zu_rtc_sender_get_error(_Sender.get())));
    }
}

void VMuxerWebRtc::_OnConnectStateChanged(int state, void* self) {
    if (state < ZU_RTC_STATE_DISCONNECTED) return;
    auto& muxer = *static_cast<VMuxerWebRtc*>(self);
    // Set first: the discard wakes the sender thread, which reads `_Lost` as soon as its loop
    // ends.
    muxer._Lost = true;
    muxer._Queue.Discard();
}

void VMuxerWebRtc::_SenderThread() {
    const ScopeExit ended([this] { _Ended.Set(); });
    std::optional<std::string> failure;
    try {
        while (const Packet packet = _Queue.Pop()) _Send(packet);
        if (_Lost) failure = Format("VMuxerWebRtc: the connection is lost: %s", zu_rtc_sender_get_error(_Sender.get()));
    } catch (...) {
        ReportCurrentException([&](ErrorCode, const std::string& text) { failure = text; });
    }
    // After a failed send, this wakes a producer that waits in `Push` and refuses further packets.
    _Queue.Discard();
    zu_rtc_sender_close(_Sender.get());
    if (failure && !_Closing && _Parameter.error_callback) {
        _Parameter.error_callback(ErrorCode::AVFormatError, *failure);
    }
}

void VMuxerWebRtc::_Send(const Packet& packet) {
    const Packet picture = _Converter.Convert(packet);
    if (!picture) return;

    const int result =
        zu_rtc_sender_send_media(_Sender.get(), picture->data, picture->size, _Clock.Stamp(packet->pts), 0);
    if (result != 0) throw RtcError(result, Format("Could not send rtc media, error code: %d", result));
    if (_Plugin) _UpdateText(picture);
    if (!_Text.empty()) _SendText();
}

void VMuxerWebRtc::_UpdateText(const Packet& packet) {
    _Metadata.Update(ParseSeiMetadata(packet.Bytes(), AV_CODEC_ID_H264));
    const MetaDataBasicRecord* const record = _Metadata.MetaDataBasic();
    // Without a record `_Text` stays as it was, and `_Send` sends it again.
    if (!record) return;
    _Plugin->SetMode(0);
    _Plugin->SetMetaDataBasic(*record);
    _Text = _Plugin->GetString();
}

void VMuxerWebRtc::_SendText() {
    const int refusal = zu_rtc_sender_send_string(_Sender.get(), _Text.c_str());
    // The next picture's text will mostly fare the same, so only a change is worth a line.
    if (std::exchange(_LastRefusal, refusal) == refusal || refusal == 0) return;
    LogInfo("VMuxerWebRtc: a metadata text of %zu bytes is not sent: %s", _Text.size(),
            std::system_category().message(refusal).c_str());
}

}  // namespace ZEL::Muxer

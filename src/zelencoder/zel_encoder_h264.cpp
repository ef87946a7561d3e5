/*
 * Gives each picture a running number in place of its time stamp, and looks that number up when a
 * packet comes back, so that the packet gets the picture's own pts and SEI bytes. `ProcessInput`
 * adds to `_InFlight` and `ProcessOutput` takes from it. `Renew` opens a second codec on a helper
 * thread, and `TakeRenewal` swaps it in between two pictures.
 */
#include "zelencoder/zel_encoder_h264.h"

#include <tuple>
#include <utility>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_utils.h"

namespace ZEL::Encoder {

void H264Encoder::Renew(int bit_rate) {
    // Waits for an earlier opening, so at most one runs; its codec is dropped below if it was not
    // taken.
    _Opener.Join();
    auto renewal = std::make_shared<Renewal>();
    renewal->bit_rate = bit_rate;
    _Opener = Thread("zel-encoder-new", [this, renewal] {
        renewal->result = renewal->session.OpenLike(_Session, renewal->bit_rate);
        renewal->opened.Set();
    });
    _Renewal = std::move(renewal);
}

// With a `gop_size` of 50, the change can come before pictures 0, 50, 100 and so on.
void H264Encoder::TakeRenewal(const PacketSink& sink) {
    // Where a key frame comes anyway, the new codec's first costs none more.
    if (!_Renewal || !_Renewal->opened.IsSet() || _NextNumber % Context().gop_size != 0) return;
    const std::shared_ptr<Renewal> renewal = std::exchange(_Renewal, nullptr);
    if (renewal->result < 0) {
        return LogError("encoder keeps its bit rate, it cannot open at %d bit/s: %s", renewal->bit_rate,
                        AvErrorText(renewal->result).c_str());
    }
    // A failure of the old codec's last pictures is not the new one's.
    if (_Session.Drain() >= 0) std::ignore = ProcessOutput(sink);
    // The helper thread has finished reading the old session once `opened` is set, so it can be
    // replaced here.
    _Session = std::move(renewal->session);
    _HeaderCurrent = false;
    LogInfo("encoder bit rate: %d", renewal->bit_rate);
}

int H264Encoder::ProcessInput(Sample sample) {
    const int64_t number = _NextNumber++;
    const int result = _Session.Send(sample.picture, number, _ForceKeyFrame.exchange(false));
    if (result >= 0) _InFlight.push_back({number, sample.pts, std::move(sample.sei)});
    return result;
}

int H264Encoder::ProcessOutput(const PacketSink& sink) {
    const Packet encoded = Packet::Allocate();
    for (;;) {
        const int result = _Session.Receive(*encoded.Get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        if (encoded.IsKey() && !_HeaderCurrent) {
            _Header.Set(MakeSharedBuffer(Context().extradata_size, Context().extradata));
            _HeaderCurrent = true;
        }
        InFlight picture = _TakeInFlight(encoded->pts);
        if (sink) sink(_Assemble(encoded, std::move(picture)));
    }
}

// Also drops older entries, whose pictures gave no packet: with 4, 5 and 6 queued, packet 5
// discards 4, returns 5 and leaves 6. This relies on numbers coming back in rising order. An
// unknown number gives no pts and no SEI.
H264Encoder::InFlight H264Encoder::_TakeInFlight(int64_t number) {
    InFlight match;
    for (; !_InFlight.empty() && _InFlight.front().number <= number; _InFlight.pop_front()) {
        if (_InFlight.front().number == number) match = std::move(_InFlight.front());
    }
    return match;
}

Packet H264Encoder::_Assemble(const Packet& encoded, InFlight picture) const {
    std::vector<uint8_t> bytes = std::move(picture.sei);
    const AVCodecContext& context = Context();
    // So that a receiver can join at any key frame.
    if (encoded.IsKey()) bytes.insert(bytes.end(), context.extradata, context.extradata + context.extradata_size);
    bytes.insert(bytes.end(), encoded->data, encoded->data + encoded->size);

    Packet packet = Packet::FromBytes(bytes);
    packet->pts = packet->dts = picture.pts;
    packet->flags = encoded->flags & AV_PKT_FLAG_KEY;
    return packet;
}

}  // namespace ZEL::Encoder

#include "zelencoder/zel_encoder_h264.h"

#include <tuple>
#include <utility>

#include "zelcommon/zel_utils.h"

namespace ZEL::Encoder {

int H264Encoder::Renew(int bit_rate, const PacketSink& sink) {
    Platform::EncoderSession renewed;
    if (const int result = renewed.OpenLike(_Session, bit_rate); result < 0) return result;
    // A failure of the old codec's last pictures is not the new one's.
    if (_Session.Drain() >= 0) std::ignore = ProcessOutput(sink);
    _Session = std::move(renewed);
    _HeaderCurrent = false;
    return 0;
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

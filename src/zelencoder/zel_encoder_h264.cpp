#include "zelencoder/zel_encoder_h264.h"

#include "zelcommon/zel_utils.h"

namespace ZEL::Encoder {

SharedBuffer H264Encoder::SequenceHeader() const {
    return _MadeKeyFrame ? MakeSharedBuffer(Context().extradata_size, Context().extradata) : nullptr;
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
        if (encoded.IsKey()) _MadeKeyFrame = true;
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

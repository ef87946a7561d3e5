#include "zeldecoder/zel_decoder_video.h"

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_thread.h"
#include "zeldecoder/zel_decoder_video_d3d11.h"

namespace ZEL::Decoder {

std::shared_ptr<VDecoder> VDecoder::CreateInstance(CodecContext context, FrameSink sink, DecoderType type,
                                                   int device_index) {
    if (!context) throw Exception("VideoDecoder: No codec context", ErrorCode::InvalidParamError, ZEL_HERE);

    std::shared_ptr<VDecoder> decoder;
    if (type == DecoderType::Software) {
        decoder.reset(new VDecoder(std::move(sink)));
    } else if (type == DecoderType::D3D11) {
        decoder = std::make_shared<VDecoderD3D11>(std::move(sink), device_index);
    } else {
        throw Exception("Unsupported type", ErrorCode::Unsupported, ZEL_HERE);
    }
    decoder->_Initialize(*context);
    decoder->_Context = std::move(context);
    return decoder;
}

void VDecoder::GetFrameSize(const Frame& frame, int* width, int* height) const {
    *width = frame ? frame->width : 0;
    *height = frame ? frame->height : 0;
}

void VDecoder::SetCodecContext(CodecContext context) {
    if (context) _PendingContext = std::move(context);
}

void VDecoder::SendPacket(const Packet& packet) {
    if (packet && packet.FollowsGap()) ResumeAtKeyFrame();
    // What comes before it refers to pictures that this decoder has never seen, or not as they were. H.264 would show
    // them damaged, and HEVC makes them up from grey, either with the metadata of the real ones.
    if (_AwaitingKeyFrame && packet) {
        if (!packet.IsKey()) return;
        _AwaitingKeyFrame = false;
    }
    // A key frame that is also marked as damaged is no place to begin afresh.
    if (_PendingContext && packet && packet->flags == AV_PKT_FLAG_KEY) {
        try {
            _ReCreateDecoder();
        } catch (...) {
            _Send(packet);
            throw;
        }
    }
    _Send(packet);
}

void VDecoder::ResumeAtKeyFrame() {
    if (_AwaitingKeyFrame) return;
    _AwaitingKeyFrame = true;
    // Also when the sink throws: a drained codec takes no further packet until it is flushed.
    const ScopeExit afresh([&] {
        avcodec_flush_buffers(_Context.get());
        _Pairing.Clear();
    });
    _Drain();
}

void VDecoder::ReceiveFrame() {
    while (true) {
        Frame frame(av_frame_alloc());
        if (!frame) throw Exception("VideoDecoder: Alloc AVFrame failed", ErrorCode::OutOfMemory, ZEL_HERE);
        const int result = avcodec_receive_frame(_Context.get(), frame.Get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        if (result < 0) {
            LogError("avcodec receive frame failed, error: %s", AvErrorText(result).c_str());
            return;
        }
        if (!_Sink) continue;

        frame = _Download(std::move(frame));
        if (!frame) continue;
        if (const auto entry = _Pairing.Match(frame->pts)) frame.SetMetadata(entry->metadata);
        _Sink(std::move(frame));
    }
}

void VDecoder::_Initialize(AVCodecContext& context) {
    _InitHardware(context);
    // Never frame threads, each of which would hold a picture back; the context says how many slice threads.
    context.thread_type &= FF_THREAD_SLICE;
    context.flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (const int result = avcodec_open2(&context, nullptr, nullptr); result < 0) {
        throw Exception("VideoDecoder: Open decoder falied, error description:" + AvErrorText(result),
                        ErrorCode::AVCodecError, ZEL_HERE);
    }
}

void VDecoder::_ReCreateDecoder() {
    CodecContext next = std::move(_PendingContext);
    _Initialize(*next);

    const ScopeExit adopt([&] {
        _Context = std::move(next);
        _Pairing.Clear();
    });
    _Drain();
}

void VDecoder::_Drain() {
    avcodec_send_packet(_Context.get(), nullptr);
    ReceiveFrame();
}

void VDecoder::_Send(const Packet& packet) {
    if (const int result = avcodec_send_packet(_Context.get(), packet.Get()); result < 0) {
        Print("avcodec_send_packet failed, error code: %d, error descrption: %s\n", result,
              AvErrorText(result).c_str());
    }
    if (!packet) return;

    // A packet without metadata gets an entry too, so that its picture does not take a neighbour's.
    SharedBuffer metadata = ExtractMetadata(*packet.Get(), _Context->codec_id,
                                            "avcodec_send_packet failed, error descrption: codec_id != h264 or h265\n");
    _Pairing.Add(packet->pts, metadata ? std::move(metadata) : MakeSharedBuffer(0));
}

}  // namespace ZEL::Decoder

#include "dirododiz/outputs/zel_reencoder.h"

#include <utility>

#include "dirododiz/outputs/zel_output_encoding.h"
#include "zelcommon/zel_log.h"

namespace ZEL {

namespace {

using Clock = std::chrono::steady_clock;

/// After this long without a packet, receivers are sent the last picture again so that they do not give up.
constexpr std::chrono::milliseconds kStall{500};
/// After a repeat that took longer than a picture's time.
constexpr std::chrono::milliseconds kOverrunPause{20};

}  // namespace

Reencoder::Reencoder(InitParameter parameter)
    : _Parameter(std::move(parameter)),
      _FrameRate(OutputFrameRate(_Parameter.target.max_frame_rate, _Parameter.stream.frame_rate)),
      _Decoder(Decoder::VDecoder::CreateInstance(
          Demuxer::MakeCodecContext(_Parameter.stream), [this](const Frame& frame) { _OnFrame(frame); },
          Decoder::DecoderType::D3D11, _Parameter.device_index)),
      _Texture(_CreateTexture()),
      _Output(_OutputParameter(), _Parameter.url),
      _CloseOnAbort(_Parameter.abort, _Parameter.url, _Output) {
    if (_Parameter.network_input) {
        const AVRational stream_rate = _Parameter.stream.frame_rate;
        _Pacer = _Parameter.major ? FramePacer::ForMajor(stream_rate) : FramePacer::ForSub(stream_rate);
    }
}

std::shared_ptr<Decoder::VTexture> Reencoder::_CreateTexture() const {
    const ReencodeTarget& target = _Parameter.target;
    if (target.width < 1 || target.height < 1) {
        throw Exception("DirectForwardingPipeline: target resolution is not set", ErrorCode::InvalidParamError,
                        ZEL_HERE);
    }
    return Decoder::VTexture::CreateInstance(
        _Decoder, {.format = Decoder::TextureFormat::Nv12, .width = target.width, .height = target.height});
}

EncodeOutPipeline::InitParameter Reencoder::_OutputParameter() const {
    const ReencodeTarget& target = _Parameter.target;
    return {.device_index = _Parameter.device_index,
            .shared_handles = {_Texture->GetSharedHandle()},
            .width = target.width,
            .height = target.height,
            .bit_rate = SourceBitRate(target.bit_rate, _Parameter.stream),
            .later_bit_rate = MeasuredSourceBitRate(target.bit_rate, _Parameter.stream, _Parameter.stream_now),
            .frame_rate = _FrameRate,
            .time_base = _Parameter.stream.time_base,
            .live = true,
            .cancel = _Parameter.abort,
            .error_callback = _Parameter.error_callback};
}

void Reencoder::Run(Muxer::PacketQueue& packets) {
    // An HEVC decoder that joins between two key frames makes up grey pictures.
    Muxer::KeyFrameGate gate;
    gate.Shut();
    while (const Packet packet = _NextPacket(packets)) {
        if (_Parameter.abort.stop_requested()) break;
        if (gate.Passes(packet)) _Decode(packet);
    }
    _Decode({});  // Brings out the last pictures.
    _Output.Stop();
}

Packet Reencoder::_NextPacket(Muxer::PacketQueue& packets) {
    if (_Parameter.major && _HasPicture) {
        auto due = Clock::now() + kStall;
        while (!packets.WaitForSize(1, due - Clock::now())) {
            _Attributes->pts = _NextStamp();
            _Output.PushFrame(_Attributes);
            due += FrameInterval(_FrameRate);
            if (Clock::now() > due) {
                Print("ms calculate wrong!----------------------------------------\n");
                due = Clock::now() + kOverrunPause;
            }
        }
    }
    return packets.Pop();
}

void Reencoder::_Decode(const Packet& packet) {
    const auto start = Clock::now();
    _Pacer.BeginPacket(start, 0);
    _Decoder->SendPacket(packet);
    _Decoder->ReceiveFrame();
    if (_Pacer.EndPacket(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start))) {
        LogInfo("---Direct forwarding pipelin discard %s frame---", _Parameter.major ? "hd" : "sd");
    }
}

void Reencoder::_OnFrame(const Frame& frame) {
    if (_Pacer.TakeSkip()) return;
    const AVRational stream_rate = _Parameter.stream.frame_rate;
    const uint32_t limit = _Parameter.target.max_frame_rate;
    const int64_t pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : _NextStamp();
    const Microseconds time(av_rescale_q(pts, _Parameter.stream.time_base, kMicroseconds));
    if (IsLimiting(limit, stream_rate) && !_Limit.Admit(time, limit)) return;

    if (!_Texture->UpdateFromFrame(frame, _Attributes->acquire_key, _Attributes->release_key)) return;
    _HasPicture = true;
    _Attributes->pts = pts;
    _Attributes->data = frame.Metadata();
    _Output.PushFrame(_Attributes);
}

int64_t Reencoder::_NextStamp() const {
    return _Attributes->pts + av_rescale_q(1, av_inv_q(_FrameRate), _Parameter.stream.time_base);
}

}  // namespace ZEL

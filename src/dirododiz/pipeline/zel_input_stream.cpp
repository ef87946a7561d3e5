#include "dirododiz/pipeline/zel_input_stream.h"

#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Demuxer::DemuxerManager;

/// A packet or a stop ends this wait at once, so its length only sets how often a silent input wakes the thread.
constexpr auto kPacketWait = 100ms;
constexpr auto kReopenWait = 20ms;
/// The decoder gets its turn after this long, even when a slow plugin keeps more packets waiting.
constexpr auto kIntakeTime = 20ms;

std::unique_ptr<PictureSlots> MakeSlots(VideoChannel channel) {
    if (channel == VideoChannel::Major) return std::make_unique<MajorSlots>();
    return std::make_unique<SubSlots>();
}

}  // namespace

InputStream::InputStream(InitParameter parameter)
    : _Parameter(std::move(parameter)), _Slots(MakeSlots(_Parameter.channel)) {}

void InputStream::Start() {
    if (_Parameter.input.url.empty()) return;
    _Thread = Thread(_IsMajor() ? "zel-major" : "zel-sub", [this] { _Run(); });
}

void InputStream::RequestStop() {
    // The thread stores its demuxer and then looks at the flag, so one of the two sees what the other has done.
    _Stopping.Set();
    _Slots->Close();
    if (const auto demuxer = _Demuxer.Get()) demuxer->Stop();
}

Demuxer::StreamParameters InputStream::Parameters() const {
    const auto demuxer = _Demuxer.Get();
    return demuxer ? demuxer->GetParameters() : Demuxer::StreamParameters{};
}

void InputStream::SwitchAdapter(const std::string& address) {
    if (const auto demuxer = _Demuxer.Get()) demuxer->SwitchAdapter(address);
}

void InputStream::_Run() {
    const ScopeExit close([this] { _Slots->Close(); });
    try {
        const auto demuxer = DemuxerManager::CreateInstance(_Parameter.input);
        _Demuxer.Set(demuxer);
        if (!_Stopping.IsSet() && _Open(*demuxer)) _ReadPackets(*demuxer);
    } catch (...) {
        if (_Stopping.IsSet()) return;
        // Nobody would take the packets of an input that has opened without a decoder.
        if (const auto demuxer = _Demuxer.Get()) demuxer->Stop();
        ReportCurrentException(_Parameter.on_failure, kStdExceptionPrefix);
    }
}

bool InputStream::_Open(DemuxerManager& demuxer) {
    demuxer.Start();
    // The connection may drop as soon as it has opened, and there is no context until it is back.
    CodecContext context;
    while (!(context = _FetchCodecContext(demuxer))) {
        if (_Stopping.WaitFor(kReopenWait)) return false;
    }

    const auto type = _IsMajor() ? Decoder::DecoderType::D3D11 : Decoder::DecoderType::Software;
    _Decoder = Decoder::VDecoder::CreateInstance(
        std::move(context), [this](const Frame& frame) { _OnFrame(frame); }, type, _Parameter.device_index);
    if (_Parameter.live) {
        const AVRational frame_rate = demuxer.GetFrameRate();
        _Pacer = _IsMajor() ? FramePacer::ForMajor(frame_rate) : FramePacer::ForSub(frame_rate);
    }
    if (_Parameter.on_open) _Parameter.on_open();
    return true;
}

void InputStream::_ReadPackets(DemuxerManager& demuxer) {
    while (!_Stopping.IsSet()) {
        _TakeArrivals(demuxer);
        if (!_Backlog.Empty()) {
            _DecodePaced(_Backlog.Take());
        } else if (demuxer.IsEndOfInput()) {
            _Decode({});
            return;
        }
    }
}

// All that has arrived is recorded and passed on before the next picture is decoded, so neither waits for the decoder.
void InputStream::_TakeArrivals(DemuxerManager& demuxer) {
    Packet packet = demuxer.GetLatestPacket(_Backlog.Empty() ? kPacketWait : 0ms);
    // A file, also over HTTP, has always arrived in full.
    const bool is_file = demuxer.GetProtocolClass() == Demuxer::ProtocolClass::File;
    const auto deadline = Clock::now() + kIntakeTime;
    for (; packet; packet = demuxer.GetLatestPacket(0ms)) {
        _HandlePacket(demuxer, packet);
        if (is_file || Clock::now() > deadline) return;
    }
}

void InputStream::_HandlePacket(DemuxerManager& demuxer, const Packet& packet) {
    // A server that comes back within the stall time may still have changed its stream, and the recording must
    // know that before the first packet after the gap.
    if ((packet.IsKey() || packet.FollowsGap()) && demuxer.GetParameters().codec != _Codec) _Refresh = true;
    if (_Refresh.exchange(false)) {
        if (CodecContext context = _FetchCodecContext(demuxer)) {
            _Decoder->SetCodecContext(std::move(context));
            LogInfo("---Flush %s decoder---", _IsMajor() ? "major" : "sub");
        }
    }

    // First of all, so that no failure below can cost the recording a packet.
    if (_Parameter.recording) _Parameter.recording->PushPacket(_Parameter.channel, packet);
    try {
        if (_Parameter.on_packet) _Parameter.on_packet(packet);
    } catch (...) {
        LogCurrentException("DecodeRenderPipeline: packet sink");
    }

    if (const size_t dropped = _Backlog.Push(packet, Clock::now()); dropped > 0) {
        LogInfo("the %s decoder has fallen behind and skips %zu pictures", _IsMajor() ? "major" : "sub", dropped);
    }
}

void InputStream::_DecodePaced(const Packet& packet) {
    const auto begin = Clock::now();
    _Pacer.BeginPacket(begin, _Parameter.max_frame_rate ? _Parameter.max_frame_rate() : 0);
    _Decode(packet);

    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
    if (_Pacer.EndPacket(elapsed) && _IsMajor()) {
        LogInfo("---------discard hd frame-------, time: %lld\n", static_cast<long long>(elapsed.count()));
    }
}

CodecContext InputStream::_FetchCodecContext(DemuxerManager& demuxer) {
    const Demuxer::StreamParameters parameters = demuxer.GetParameters();
    _Codec = parameters.codec;
    CodecContext context = Demuxer::MakeCodecContext(parameters);
    if (!context || !_Parameter.recording) return context;
    try {
        _Parameter.recording->Describe(_Parameter.channel, {_Codec, parameters.time_base});
    } catch (...) {
        LogCurrentException("DecodeRenderPipeline: recorder");
    }
    return context;
}

void InputStream::_Decode(const Packet& packet) {
    // When rendering has ended, the stream runs on for its recording and its packet sink alone.
    if (_Slots->IsClosed()) return;
    try {
        _Decoder->SendPacket(packet);
        _Decoder->ReceiveFrame();
    } catch (...) {
        LogCurrentException("DecodeRenderPipeline: decoder");
    }
}

void InputStream::_OnFrame(const Frame& frame) {
    if (_Pacer.TakeSkip()) return;
    const bool had_slot = _Slots->Put(_Decoder, frame, !_Parameter.live);
    if (!had_slot && _IsMajor() && !_Slots->IsClosed()) Print("_WaitForMajorDecoderFillDataQ.empty()\n");
}

}  // namespace ZEL

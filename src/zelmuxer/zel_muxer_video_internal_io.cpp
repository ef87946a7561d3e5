#include "zelmuxer/zel_muxer_video_internal_io.h"

#include <algorithm>

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_url.h"

namespace ZEL::Muxer {
namespace {

constexpr size_t kPreRoll = PacketQueue::kWaitingLimit;
/// A file or a host's sink that is held up will go on, and wants all that it missed: a minute at 50 frames a second.
constexpr size_t kLocalLiveLimit = 3000;
/// Between the packets of a live source's last seconds: prompt, yet no burst that overruns a receiver.
constexpr std::chrono::milliseconds kDrainInterval{5};
constexpr int kFramerateIntervalMs = 1000;

}  // namespace

VMuxerInternalIO::VMuxerInternalIO(const InitParameter& parameter, const std::string& url,
                                   std::shared_ptr<AVIOContext> custom_io)
    : _Parameter(parameter),
      _IsNetwork(IsNetworkUrl(url)),
      _IsFile(!custom_io && !IsRemoteUrl(url)),
      _Container(parameter, url, std::move(custom_io)),
      _Queue(parameter.live, IsRemoteUrl(url) ? PacketQueue::kLiveLimit : kLocalLiveLimit) {
    _FramerateTimer.Start(kFramerateIntervalMs, [this] { _UpdateFramerate(); });
    _Writer = Thread("zel-muxer", [this] { _WriterThread(); });
}

void VMuxerInternalIO::PushPacket(Packet packet) {
    if (!packet) return;
    // Trimmed files and RTSP streams may begin before their time 0, with pictures that later ones are decoded from.
    if (packet.IsKey()) _SawKeyFrame = true;
    if (packet->pts < 0 && !_SawKeyFrame) {
        Print("current packet's pts < 0\n");
        return;
    }
    _Queue.Push(std::move(packet));
}

void VMuxerInternalIO::Stop() {
    _Stopping = true;
    if (_Parameter.live) _Container.Hurry();
    _Queue.Finish();
    if (!_Writer.IsCurrent()) _Ended.Wait();
}

void VMuxerInternalIO::Close() {
    if (!_IsFile) {
        _Closing.Set();
        _Container.Abort();
        _Queue.Discard();
    }
    Stop();
}

void VMuxerInternalIO::_WriterThread() {
    const ScopeExit ended([this] { _Ended.Set(); });
    try {
        _WriteQueue();
        _Container.Finish();
    } catch (...) {
        _Queue.Discard();
        _Container.Abort();
        _Container.Finish();
        if (!_Closing.IsSet()) ReportCurrentException(_Parameter.error_callback);
    }
}

void VMuxerInternalIO::_WriteQueue() {
    const int64_t frame = av_rescale_q(1, av_inv_q(_Parameter.FrameRate()), _Parameter.TimeBase());
    StampRepair repair(std::max<int64_t>(frame, 1), _Parameter.stream->video_delay);
    if (_IsNetwork) _Queue.Gather(kPreRoll);

    while (const Packet packet = _Queue.Pop()) {
        const Stamps stamps = repair.Repair(*packet.Get(), _Queue.Gather(1).Get());
        if (_IsNetwork) _Pace(stamps.dts);
        if (_Closing.IsSet()) return;

        _Container.WritePacket(packet, stamps);
        ++_PacketsThisSecond;
        _UpdatePosition(stamps.pts);
    }
}

void VMuxerInternalIO::_Pace(int64_t dts) {
    const Pacer::Seconds time(_Seconds(dts));
    const auto lead = _Pacer.Lead(time, Pacer::Clock::now());
    if (!_Parameter.live) {
        _Closing.WaitFor(lead);
    } else if (_Stopping) {
        _Closing.WaitFor(kDrainInterval);
    } else if (_Queue.WaitForSize(kPreRoll + 1, lead)) {
        // The source's clock runs ahead of ours, or its stamps are wrong. Keeping our pace would only add delay.
        _Pacer.Anchor(time, Pacer::Clock::now());
    }
}

void VMuxerInternalIO::_UpdatePosition(int64_t pts) {
    const int64_t start = _Parameter.start_time == AV_NOPTS_VALUE ? 0 : _Parameter.start_time;
    const int64_t position =
        av_sat_sub64(av_rescale_q(pts, _Parameter.TimeBase(), kMicroseconds), start) / AV_TIME_BASE;
    // Reordered pictures would make it step back.
    if (position <= _Position) return;
    _Position = position;
    if (_Parameter.position_callback) _Parameter.position_callback(position);
}

void VMuxerInternalIO::_UpdateFramerate() {
    _Framerate = _PacketsThisSecond.exchange(0);
    if (_Parameter.frame_rate_callback) _Parameter.frame_rate_callback(_Framerate);
}

}  // namespace ZEL::Muxer

/*
 * Forwards packets from its DemuxerRtc source to `_Deliver` and turns the source's stop callback
 * into the consumer's `on_stop`. `Initialize` takes the size and codec from the opened source; the
 * time base and frame rate are constants.
 */
#include "zeldemuxer/zel_demuxer_webrtc.h"

namespace ZEL::Demuxer {
namespace {

constexpr std::chrono::milliseconds kFirstDataTimeout{5000};

}  // namespace

// Both callbacks capture `this`; `_Source` is the last member, so `_Parameter` outlives it.
VDemuxerWebRtcImpl::VDemuxerWebRtcImpl(std::string url, InitParameter parameter)
    : _Url(std::move(url)),
      _Parameter(std::move(parameter)),
      _Source([this](Packet packet) { _Deliver(std::move(packet)); }, [this](int) { _OnStop(); }) {}

void VDemuxerWebRtcImpl::Initialize() {
    const SharedCodecParameters codec = _Source.Open(_Url, kFirstDataTimeout);
    _SetParameters({.width = codec->width,
                    .height = codec->height,
                    .time_base = PictureTimes::kTimeBase,
                    .frame_rate = PictureTimes::kFrameRate,
                    .codec = codec});
}

void VDemuxerWebRtcImpl::Stop() {
    _CloseOutput();
    _Source.Close();
}

void VDemuxerWebRtcImpl::_OnStop() const {
    if (_Parameter.on_stop) _Parameter.on_stop(StopReason::Error, "webrtc pull stream stoped");
}

}  // namespace ZEL::Demuxer

#pragma once

#include <string>

#include "zeldemuxer/zel_demuxer_live.h"
#include "zeldemuxer/zel_demuxer_rtc.h"

namespace ZEL::Demuxer {

/// The demuxer of "webrtc://" and "webrtcs://" inputs. It raises no stall events, and reports every end as an error.
class VDemuxerWebRtcImpl final : public VDemuxerLive {
public:
    VDemuxerWebRtcImpl(std::string url, InitParameter parameter);
    ~VDemuxerWebRtcImpl() override { Stop(); }

    /// Throws what `DemuxerRtc::Open` throws.
    void Initialize() override;
    void Stop() override;

private:
    void _OnStop() const;

    const std::string _Url;
    const InitParameter _Parameter;
    DemuxerRtc _Source;
};

}  // namespace ZEL::Demuxer

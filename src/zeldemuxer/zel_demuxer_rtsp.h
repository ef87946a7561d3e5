#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gstreamer/gstreamer.h"
#include "zeldemuxer/zel_demuxer_live.h"
#include "zeldemuxer/zel_stall_watchdog.h"

namespace ZEL::Demuxer {

/// Decoding times for pictures that come in the order of decoding with their presentation times alone, as RTP brings
/// them: each is the earliest presentation time among the latest pictures, one more than the decoder holds back to
/// put them in order; the first ones are counted back from the first picture at the frame interval. Without pictures
/// held back, the decoding time is the presentation time.
class DecodingTimes {
public:
    /// For a stream whose decoder holds `depth` pictures back, `interval` apart.
    void Reset(int depth, int64_t interval);
    int64_t Of(int64_t presentation_time);

private:
    std::vector<int64_t> _Latest{AV_NOPTS_VALUE};  ///< In order, of the latest pictures.
    int64_t _Interval = 0;
};

/// Reads an RTSP input with GStreamer's client, and watches it for stalls. The depayloader joins a picture's packets
/// by their RTP time stamp and marker bit, so that each picture is handed on as soon as its last packet has come,
/// whatever units come between its slices. Each picture is one packet, as it was sent.
class VDemuxerRtsp final : public VDemuxerLive {
public:
    VDemuxerRtsp(std::string url, InitParameter parameter);
    ~VDemuxerRtsp() override { Stop(); }

    /// Throws when the input cannot be opened, or stops before it has shown what its video is.
    void Initialize() override;
    void Stop() override;
    std::chrono::milliseconds SilentFor() const override { return _Watchdog.SilentFor(); }

private:
    /// What the pipeline's threads share with this. They may outlive it, should its teardown not end in time.
    struct Link;

    void _Build();
    void _AwaitDescription();
    void _WatchUntilEnd();
    void _OnPart(Platform::Gst::Picture part, AVCodecID codec);
    void _OnPicture(Platform::Gst::Picture picture, AVCodecID codec);
    void _Dismantle();
    void _ReportStop(StopReason reason, const std::string& text) const;

    const std::string _Url;
    const InitParameter _Parameter;
    const std::shared_ptr<Link> _Link;
    StallWatchdog _Watchdog;

    // Of the pipeline's thread that delivers the pictures.
    std::optional<Platform::Gst::Picture> _Pending;  ///< What has come of a picture without its marker.
    bool _Described = false;
    std::vector<uint8_t> _EarlierSets;  ///< The last parameter sets that came before the stream was described.
    bool _OwesParameterSets = false;
    bool _AfterGap = false;
    DecodingTimes _DecodingTimes;

    std::mutex _Lifecycle;  ///< Held by `Initialize` and `Stop` throughout.
    Platform::Gst::Object<GstElement> _Pipeline;
    Thread _Reader;
};

}  // namespace ZEL::Demuxer

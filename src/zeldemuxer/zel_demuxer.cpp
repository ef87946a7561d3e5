#include "zeldemuxer/zel_demuxer.h"

#include "zelcommon/zel_exception.h"
#include "zeldemuxer/zel_demuxer_file.h"
#include "zeldemuxer/zel_demuxer_network.h"
#include "zeldemuxer/zel_demuxer_rtsp.h"
#include "zeldemuxer/zel_demuxer_webrtc.h"

namespace ZEL::Demuxer {

CodecContext MakeCodecContext(const StreamParameters& stream) {
    if (!stream.codec) return nullptr;
    CodecContext context(avcodec_alloc_context3(avcodec_find_decoder(stream.codec->codec_id)));
    if (!context) throw Exception("Alloc avcodec context failed", ErrorCode::OutOfMemory, ZEL_HERE);
    if (const int result = avcodec_parameters_to_context(context.get(), stream.codec.get()); result < 0) {
        throw Exception("VDemuxer: Parameters to context failed, error description: " + AvErrorText(result),
                        ErrorCode::AVCodecError, ZEL_HERE);
    }
    context->pkt_timebase = stream.time_base;
    // Slice threads decode the slices of a picture side by side, and hold back no picture as frame threads do. FFmpeg
    // conceals the lost parts of an H.264 picture only on one thread, though, so H.264 has them only where the link
    // loses nothing; its HEVC decoder conceals nothing either way. Other codecs keep one thread.
    const AVCodecID codec = context->codec_id;
    context->thread_type = FF_THREAD_SLICE;
    context->thread_count = codec == AV_CODEC_ID_HEVC || (codec == AV_CODEC_ID_H264 && stream.loses_nothing) ? 0 : 1;
    return context;
}

StreamParameters VDemuxer::GetParameters() const {
    StreamParameters parameters = _Parameters.Get();
    if (const std::optional<int64_t> rate = _BitRate.With([](const BitRateMeter& meter) { return meter.Rate(); })) {
        parameters.bit_rate = *rate;
        parameters.bit_rate_measured = true;
    }
    return parameters;
}

void VDemuxer::_Measure(const AVPacket& packet) {
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    const AVRational time_base =
        _Parameters.With([](const StreamParameters& parameters) { return parameters.time_base; });
    if (stamp == AV_NOPTS_VALUE || !IsPositive(time_base) || packet.size < 1) return;
    const BitRateMeter::Microseconds time(av_rescale_q(stamp, time_base, kMicroseconds));
    _BitRate.With([&](BitRateMeter& meter) { meter.Add(time, static_cast<size_t>(packet.size)); });
}

std::shared_ptr<VDemuxer> VDemuxer::CreateInstance(const std::string& url, InitParameter parameter) {
    if (url.empty()) throw Exception("input url must not empty!", ErrorCode::InvalidParamError, ZEL_HERE);

    switch (ClassifyUrl(url)) {
        case ProtocolClass::Rtsp:
            return std::make_shared<VDemuxerRtsp>(url, std::move(parameter));
        case ProtocolClass::WebRtc:
            return std::make_shared<VDemuxerWebRtcImpl>(url, std::move(parameter));
        default:
            return CreateGeneral(url, std::move(parameter));
    }
}

std::shared_ptr<VDemuxer> VDemuxer::CreateGeneral(const std::string& url, InitParameter parameter) {
    if (ClassifyUrl(url) == ProtocolClass::File) return std::make_shared<VDemuxerFile>(url, std::move(parameter));
    return std::make_shared<VDemuxerNetwork>(url, std::move(parameter));
}

}  // namespace ZEL::Demuxer

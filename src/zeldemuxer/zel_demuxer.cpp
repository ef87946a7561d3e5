#include "zeldemuxer/zel_demuxer.h"

#include "zelcommon/zel_exception.h"
#include "zeldemuxer/zel_demuxer_file.h"
#include "zeldemuxer/zel_demuxer_network.h"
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
    return context;
}

std::shared_ptr<VDemuxer> VDemuxer::CreateInstance(const std::string& url, InitParameter parameter) {
    if (url.empty()) throw Exception("input url must not empty!", ErrorCode::InvalidParamError, ZEL_HERE);

    switch (ClassifyUrl(url)) {
        case ProtocolClass::File:
            return std::make_shared<VDemuxerFile>(url, std::move(parameter));
        case ProtocolClass::WebRtc:
            return std::make_shared<VDemuxerWebRtcImpl>(url, std::move(parameter));
        default:
            return std::make_shared<VDemuxerNetwork>(url, std::move(parameter));
    }
}

}  // namespace ZEL::Demuxer

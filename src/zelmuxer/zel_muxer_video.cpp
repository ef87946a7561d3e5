#include "zelmuxer/zel_muxer_video.h"

#include "zelmuxer/zel_muxer_video_custom_io.h"
#include "zelmuxer/zel_muxer_video_internal_io.h"

namespace ZEL::Muxer {

StreamParameters DescribeStream(const AVCodecContext& context) {
    CodecParameters parameters(Allocated(avcodec_parameters_alloc()));
    if (avcodec_parameters_from_context(parameters.get(), &context) < 0) throw std::bad_alloc();
    return parameters;
}

bool IsNetworkUrl(std::string_view url) {
    return url.starts_with("udp://") || url.starts_with("rtsp://") || url.starts_with("rtmp://");
}

bool IsWebRtcUrl(std::string_view url) {
    return url.starts_with("webrtc://") || url.starts_with("webrtcs://");
}

bool IsRemoteUrl(std::string_view url) {
    const size_t scheme_end = url.find_first_of(":/");
    return scheme_end != std::string_view::npos && url.substr(scheme_end).starts_with("://") &&
           !url.starts_with("file:");
}

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameterInternalIO& parameter) {
    return std::make_shared<VMuxerInternalIO>(parameter);
}

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameterWebRtc& parameter) {
    throw Exception("VMuxer: no muxer for " + parameter.url, ErrorCode::Unsupported, ZEL_HERE);
}

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameterCustomIO& parameter) {
    return std::make_shared<VMuxerCustomIO>(parameter);
}

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameter& parameter, const std::string& url) {
    return IsWebRtcUrl(url) ? CreateInstance(InitParameterWebRtc{parameter, url})
                            : CreateInstance(InitParameterInternalIO{parameter, url});
}

}  // namespace ZEL::Muxer

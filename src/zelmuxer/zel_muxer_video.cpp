/*
 * Turns a parameter record into a running muxer: the record's type picks the implementation, and
 * for a plain record the URL does.
 */
#include "zelmuxer/zel_muxer_video.h"

#include "zelcommon/zel_url.h"
#include "zelmuxer/zel_muxer_video_custom_io.h"
#include "zelmuxer/zel_muxer_video_internal_io.h"
#include "zelmuxer/zel_muxer_video_webrtc.h"

namespace ZEL::Muxer {

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameterInternalIO& parameter) {
    return std::make_shared<VMuxerInternalIO>(parameter);
}

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameterWebRtc& parameter) {
    return std::make_shared<VMuxerWebRtc>(parameter);
}

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameterCustomIO& parameter) {
    return std::make_shared<VMuxerCustomIO>(parameter);
}

std::shared_ptr<VMuxer> VMuxer::CreateInstance(const InitParameter& parameter, const std::string& url) {
    // The braces copy the common parameters into a derived record and add the URL, so overload
    // resolution picks another factory and this one does not call itself.
    return IsWebRtcUrl(url) ? CreateInstance(InitParameterWebRtc{parameter, url})
                            : CreateInstance(InitParameterInternalIO{parameter, url});
}

}  // namespace ZEL::Muxer

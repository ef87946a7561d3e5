#pragma once

#include "support/demuxed_clip.h"
#include "support/recorded.h"
#include "zelmuxer/zel_muxer_video.h"

namespace ZEL::Test {

/// A clip with the muxer's record for it.
struct Source : DemuxedClip {
    explicit Source(const std::string& path) : DemuxedClip(path) {}

    void PushAll(Muxer::VMuxer& muxer) const {
        for (const Packet& packet : packets) muxer.PushPacket(packet);
    }

    Reports errors;
    Muxer::VMuxer::InitParameter parameter{.stream = CopyCodecParameters(*codec),
                                           .frame_rate = frame_rate,
                                           .time_base = time_base,
                                           .error_callback = errors.Sink()};
};

inline std::vector<uint32_t> Checksums(const std::vector<ClipPicture>& pictures) {
    return Column(pictures, &ClipPicture::checksum);
}

/// The code and text of the exception that opening this output throws.
inline Report OpeningError(const Muxer::VMuxer::InitParameter& parameter, const std::string& url) {
    try {
        Muxer::VMuxer::CreateInstance(parameter, url);
    } catch (const Exception& error) {
        return {static_cast<int>(error.Code()), error.what()};
    }
    return {};
}

}  // namespace ZEL::Test

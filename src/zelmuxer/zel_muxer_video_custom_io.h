#pragma once

#include <memory>

#include "zelmuxer/zel_muxer_video_internal_io.h"

namespace ZEL::Muxer {

/// Writes MPEG-TS into a byte sink, in blocks of at most `kBufferSize` bytes and as fast as the sink takes them.
class VMuxerCustomIO final : public VMuxerInternalIO {
public:
    static constexpr int kBufferSize = 1176 * 188;

    explicit VMuxerCustomIO(const InitParameterCustomIO& parameter)
        : VMuxerInternalIO(parameter, "", _InitIOContext(parameter.sink)) {}

private:
    static std::shared_ptr<AVIOContext> _InitIOContext(const ByteSink& sink);
};

}  // namespace ZEL::Muxer

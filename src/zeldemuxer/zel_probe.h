#pragma once

#include <cstdint>
#include <string>

#include "platform/ffmpeg.h"

namespace ZEL::Demuxer {

/// The figures of one input, which stays open as long as this lives.
class VProbe {
public:
    /// Blocks while it examines the input. Throws when that cannot be opened, or has no video that a decoder
    /// context can be made for.
    explicit VProbe(const std::string& url);

    /// Whole seconds; 0 when the input states none.
    int64_t GetDuration() const;
    /// Bits per second.
    int64_t GetBitrate() const;

private:
    InputContext _Input;
};

}  // namespace ZEL::Demuxer

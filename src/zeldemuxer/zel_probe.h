#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ffmpeg.h"

namespace ZEL::Demuxer {

class VDemuxer;

/// The figures of one input, which stays open as long as this lives.
class VProbe {
public:
    /// How long a "udp://" input may take to bring a stream that can be decoded; noise before it is passed over, as
    /// a player does.
    static constexpr std::chrono::seconds kUdpTimeLimit{10};

    /// Blocks while it examines the input. Throws when that cannot be opened, or has no video that a decoder
    /// context can be made for.
    explicit VProbe(const std::string& url);
    ~VProbe();

    /// Whole seconds; 0 when the input states none.
    int64_t GetDuration() const;
    /// Bits per second.
    int64_t GetBitrate() const;

private:
    void _OpenUdp(const std::string& url);

    InputContext _Input;
    std::shared_ptr<VDemuxer> _Udp;
    int64_t _Duration = 0;
    int64_t _BitRate = 0;
};

}  // namespace ZEL::Demuxer

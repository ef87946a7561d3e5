#pragma once

#include <mutex>
#include <optional>

#include "zeldemuxer/zel_demuxer.h"

namespace ZEL::Demuxer {

/// Reads a file, or a URL that behaves like one, on the consumer's thread.
class VDemuxerFile final : public VDemuxer {
public:
    VDemuxerFile(std::string url, InitParameter parameter);

    void Initialize() override;
    void Stop() override;
    Packet GetLatestPacket(std::chrono::milliseconds timeout) override;

private:
    void _SeekToPercent();
    Packet _Read();
    bool _IsPastEnd(const AVPacket& packet) const;

    const std::string _Url;
    const InitParameter _Parameter;
    Event _StopRequested;

    std::mutex _Mutex;  ///< Held across FFmpeg's calls on the input.
    InputContext _Input;
    const AVStream* _Stream = nullptr;
    std::optional<int64_t> _EndTime;  ///< In microseconds; a picture after it is past the end.
    bool _Ended = false;
};

}  // namespace ZEL::Demuxer

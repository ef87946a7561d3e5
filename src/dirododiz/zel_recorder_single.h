#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zelcommon/zel_media.h"

namespace ZEL {

/// Makes a stream's decoding time stamps rise, as MPEG-TS demands, while keeping its timing where that is sound.
/// Stamps are in units of 1/90000 s.
class RecordingClock {
public:
    /// Rewrites the packet's stamps; either may be missing.
    void Stamp(AVPacket& packet);

private:
    std::optional<int64_t> _LastDts;
    int64_t _Offset = 0;
    int64_t _PictureTime = 3600;
};

/// One MPEG-TS file of a recording. Its calls block on the disk, and failures throw `Exception`.
class RecorderSingle {
public:
    RecorderSingle(const std::string& path, const AVCodecParameters& codec, AVRational time_base);
    ~RecorderSingle();

    /// The packet is in the file when this returns, so that even a killed host leaves a playable recording.
    /// After a failure the next packet may be tried.
    void Write(const Packet& packet);

private:
    const AVRational _TimeBase;
    bool _KeyWritten = false;
    RecordingClock _Clock;
    OpenedIoContext _File;
    OutputContext _Output;
};

}  // namespace ZEL

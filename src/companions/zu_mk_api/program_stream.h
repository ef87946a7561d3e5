/// H.264 in an MPEG-2 program stream (ISO/IEC 13818-1), and that stream in RTP (GB/T 28181, annex C).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ZEL::Mk {

using Bytes = std::vector<uint8_t>;

/// One picture as a pack of the program stream.
struct Pack {
    Bytes bytes;
    uint32_t timestamp = 0;  ///< 90 kHz.
    bool key = false;        ///< A receiver can start here.
};

class ProgramStreamPacker {
public:
    /// Time stamps count at 90 kHz. A key frame is given the stream map, and the last parameter sets if it has none.
    Pack PackPicture(std::span<const uint8_t> picture, int64_t dts, int64_t pts);

private:
    Bytes _Sps;
    Bytes _Pps;
};

class RtpPacker {
public:
    /// `framed` puts each packet behind its length, as RFC 4571 has it for TCP.
    RtpPacker(uint32_t ssrc, bool framed) : _Ssrc(ssrc), _Framed(framed) {}

    /// The packets of one pack; the last has the marker bit.
    std::vector<Bytes> Split(const Pack& pack);

private:
    uint32_t _Ssrc;
    bool _Framed;
    uint16_t _Sequence = 0;
};

}  // namespace ZEL::Mk

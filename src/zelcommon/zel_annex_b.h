#pragma once

#include <span>
#include <vector>

#include "zelcommon/zel_media.h"

extern "C" {
#include <libavcodec/bsf.h>
}

namespace ZEL {

/// The units of bytes with start codes, each without its start code and the zero bytes that follow it. Bytes in front
/// of the first start code are a unit too, as a single parameter set may come without one.
std::vector<std::span<const uint8_t>> AnnexBUnits(std::span<const uint8_t> bytes);

/// The type of an H.264 or HEVC unit, from the first byte of its header.
int UnitType(AVCodecID codec, uint8_t header);

/// A key frame of H.264, HEVC or MPEG-4 with start codes that lacks its parameter sets gets those of the stream's
/// extradata in front, so that a decoder can begin with it. Any other packet comes back as it is: length prefixes are
/// for containers that hold the parameter sets themselves.
Packet WithParameterSets(const Packet& packet, const AVCodecParameters& stream);

/// Whether two extradata of a stream hold the same parameter sets. Extradata with start codes is taken from a packet,
/// and the zero bytes that end a unit there belong to no unit: where the packet happened to end decides them.
bool HoldSameParameterSets(std::span<const uint8_t> a, std::span<const uint8_t> b);

/// Brings the packets of one H.264 stream into the form that RTP carries: start codes, and parameter sets in the stream
/// itself. One thread uses it.
///
/// The bytes of a packet do not tell start codes from length prefixes; only the stream's extradata does.
class AnnexBConverter {
public:
    explicit AnnexBConverter(const AVCodecParameters& stream);

    /// The packet itself when it needs no change; an empty one when it is malformed.
    Packet Convert(const Packet& packet);

private:
    void _TakeExtradata(std::span<const uint8_t> extradata);
    Packet _Filter(const Packet& packet);
    Packet _WithParameterSets(const Packet& packet);

    Owned<AVBSFContext, av_bsf_free> _Prefixed;  ///< Null unless the packets have length prefixes.
    std::vector<uint8_t> _ParameterSets;         ///< Empty once the stream has shown some of its own.
};

}  // namespace ZEL

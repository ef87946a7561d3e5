/*
 * Splits start-code streams into units and makes sure that key frames carry the parameter sets a
 * decoder needs first. The converter works in one of two modes, chosen by the extradata: a
 * bitstream filter for length-prefixed packets, or a kept copy of the parameter sets to put before
 * key frames. New extradata inside a packet chooses the mode again, so packets must be converted
 * in stream order.
 */
#include "zelcommon/zel_annex_b.h"

#include <algorithm>

namespace ZEL {
namespace {

constexpr uint8_t kAvccVersion = 1;  // Start-code extradata begins with 0.
constexpr int kH264Sps = 7, kHevcSps = 33;
constexpr uint8_t kMpeg4FirstLayer = 0x20, kMpeg4LastLayer = 0x2F;

/// Whether the codec's packets may carry the parameter sets of the stream, in start-code form.
bool CarriesParameterSets(AVCodecID codec) {
    return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC || codec == AV_CODEC_ID_MPEG4;
}

/// Whether the bytes hold what a decoder begins with: the sequence parameter set, or MPEG-4's video object layer.
bool HasSequenceHeader(AVCodecID codec, std::span<const uint8_t> bytes) {
    // Reading unit[0] is fine because AnnexBUnits leaves out empty units.
    return std::ranges::any_of(AnnexBUnits(bytes), [&](auto unit) {
        switch (codec) {
            case AV_CODEC_ID_H264:
                return UnitType(codec, unit[0]) == kH264Sps;
            case AV_CODEC_ID_HEVC:
                return UnitType(codec, unit[0]) == kHevcSps;
            default:
                // Only MPEG-4 gets here: one caller checks CarriesParameterSets first and the
                // other passes H.264.
                return unit[0] >= kMpeg4FirstLayer && unit[0] <= kMpeg4LastLayer;
        }
    });
}

bool IsAvcc(std::span<const uint8_t> extradata) {
    return !extradata.empty() && extradata.front() == kAvccVersion;
}

Packet Prepended(std::span<const uint8_t> sets, const Packet& packet) {
    std::vector<uint8_t> bytes(sets.begin(), sets.end());
    bytes.insert(bytes.end(), packet.Bytes().begin(), packet.Bytes().end());
    Packet result = Packet::FromBytes(bytes);
    // Timestamps, flags and side data are not part of the bytes, so they are copied separately;
    // without this the new packet would lose its time and its key flag.
    if (av_packet_copy_props(result.Get(), packet.Get()) < 0) throw std::bad_alloc();
    return result;
}

/// The units of start-code extradata; other extradata as one unit.
std::vector<std::span<const uint8_t>> UnitsOf(std::span<const uint8_t> extradata) {
    // Extradata of this form holds lengths instead of start codes, so it cannot be split here and
    // is compared whole.
    if (IsAvcc(extradata)) return {extradata};
    return AnnexBUnits(extradata);
}

}  // namespace

int UnitType(AVCodecID codec, uint8_t header) {
    // An H.264 header 0x67 gives 7. HEVC keeps its type in the six bits below the top one, so 0x42
    // gives 33.
    return codec == AV_CODEC_ID_HEVC ? (header >> 1) & 0x3F : header & 0x1F;
}

std::vector<std::span<const uint8_t>> AnnexBUnits(std::span<const uint8_t> bytes) {
    std::vector<std::span<const uint8_t>> units;
    size_t begin = 0;
    // Trimming zeros also handles four-byte start codes, whose first zero would otherwise end the
    // unit before. In 00 00 00 01 67 AA 00 00 01 68 the first call trims to nothing, and the units
    // are 67 AA and 68.
    const auto add = [&](size_t end) {
        while (end > begin && bytes[end - 1] == 0) --end;
        if (end > begin) units.push_back(bytes.subspan(begin, end - begin));
    };
    for (size_t at = 2; at < bytes.size(); ++at) {
        if (bytes[at] == 1 && bytes[at - 1] == 0 && bytes[at - 2] == 0) {
            add(at - 2);
            begin = at + 1;
        }
    }
    // The last unit has no start code after it, so the end of the bytes closes it.
    add(bytes.size());
    return units;
}

bool HoldSameParameterSets(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return std::ranges::equal(UnitsOf(a), UnitsOf(b), [](auto x, auto y) { return std::ranges::equal(x, y); });
}

Packet WithParameterSets(const Packet& packet, const AVCodecParameters& stream) {
    const std::span<const uint8_t> extradata(stream.extradata, static_cast<size_t>(stream.extradata_size));
    // The cheap tests come first, so a packet is scanned for its sequence header only when it is a
    // key frame that could need the sets.
    if (!CarriesParameterSets(stream.codec_id) || extradata.empty() || IsAvcc(extradata) || !packet.IsKey() ||
        HasSequenceHeader(stream.codec_id, packet.Bytes())) {
        return packet;
    }
    return Prepended(extradata, packet);
}

AnnexBConverter::AnnexBConverter(const AVCodecParameters& stream) {
    _TakeExtradata({stream.extradata, static_cast<size_t>(stream.extradata_size)});
}

Packet AnnexBConverter::Convert(const Packet& packet) {
    size_t size = 0;
    // Handled before the test for an empty packet, because a packet may bring nothing but new
    // extradata.
    if (const uint8_t* extradata = av_packet_get_side_data(packet.Get(), AV_PKT_DATA_NEW_EXTRADATA, &size)) {
        _TakeExtradata({extradata, size});
    }
    // The filter would take a packet without data for the end of the stream.
    if (packet->size == 0) return {};
    return _Prefixed ? _Filter(packet) : _WithParameterSets(packet);
}

void AnnexBConverter::_TakeExtradata(std::span<const uint8_t> extradata) {
    // Both modes are cleared first, so nothing from the former extradata reaches later packets.
    _Prefixed.reset();
    _ParameterSets.clear();
    if (!IsAvcc(extradata)) {
        return _ParameterSets.assign(extradata.begin(), extradata.end());
    }

    AVBSFContext* filter = nullptr;
    av_bsf_alloc(av_bsf_get_by_name("h264_mp4toannexb"), &filter);
    _Prefixed.reset(Allocated(filter));
    AVCodecParameters& input = *filter->par_in;
    input.codec_id = AV_CODEC_ID_H264;
    // The filter owns its input parameters and frees them, so the extradata must come from
    // FFmpeg's allocator, with the zeroed padding FFmpeg requires.
    input.extradata = static_cast<uint8_t*>(Allocated(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE)));
    input.extradata_size = static_cast<int>(extradata.size());
    std::copy(extradata.begin(), extradata.end(), input.extradata);
    if (av_bsf_init(filter) < 0) _Prefixed.reset();
}

Packet AnnexBConverter::_Filter(const Packet& packet) {
    // Sending hands the packet's contents to the filter and leaves it blank, so a clone is sent to
    // spare the caller's packet. The blank clone then receives the output.
    const Packet result = packet.Clone();
    if (av_bsf_send_packet(_Prefixed.get(), result.Get()) < 0) return {};
    return av_bsf_receive_packet(_Prefixed.get(), result.Get()) == 0 ? result : Packet();
}

Packet AnnexBConverter::_WithParameterSets(const Packet& packet) {
    if (_ParameterSets.empty() || !packet.IsKey()) return packet;
    if (HasSequenceHeader(AV_CODEC_ID_H264, packet.Bytes())) {
        // From here on the stream repeats its own sets, and the kept ones could be out of date for
        // a later key frame.
        _ParameterSets.clear();
        return packet;
    }
    return Prepended(_ParameterSets, packet);
}

}  // namespace ZEL

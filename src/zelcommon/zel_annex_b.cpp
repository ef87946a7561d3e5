#include "zelcommon/zel_annex_b.h"

#include <algorithm>

namespace ZEL {
namespace {

constexpr uint8_t kAvccVersion = 1;  // Start-code extradata begins with 0.
constexpr int kSpsType = 7;

bool HasSps(std::span<const uint8_t> bytes) {
    return std::ranges::any_of(AnnexBUnits(bytes), [](auto unit) { return (unit[0] & 0x1F) == kSpsType; });
}

bool IsAvcc(std::span<const uint8_t> extradata) {
    return !extradata.empty() && extradata.front() == kAvccVersion;
}

Packet Prepended(std::span<const uint8_t> sets, const Packet& packet) {
    std::vector<uint8_t> bytes(sets.begin(), sets.end());
    bytes.insert(bytes.end(), packet.Bytes().begin(), packet.Bytes().end());
    Packet result = Packet::FromBytes(bytes);
    if (av_packet_copy_props(result.Get(), packet.Get()) < 0) throw std::bad_alloc();
    return result;
}

/// The units of start-code extradata; other extradata as one unit.
std::vector<std::span<const uint8_t>> UnitsOf(std::span<const uint8_t> extradata) {
    if (IsAvcc(extradata)) return {extradata};
    return AnnexBUnits(extradata);
}

}  // namespace

std::vector<std::span<const uint8_t>> AnnexBUnits(std::span<const uint8_t> bytes) {
    std::vector<std::span<const uint8_t>> units;
    size_t begin = 0;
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
    add(bytes.size());
    return units;
}

bool HoldSameParameterSets(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return std::ranges::equal(UnitsOf(a), UnitsOf(b), [](auto x, auto y) { return std::ranges::equal(x, y); });
}

Packet WithParameterSets(const Packet& packet, const AVCodecParameters& stream) {
    const std::span<const uint8_t> extradata(stream.extradata, static_cast<size_t>(stream.extradata_size));
    if (stream.codec_id != AV_CODEC_ID_H264 || extradata.empty() || IsAvcc(extradata) || !packet.IsKey() ||
        HasSps(packet.Bytes())) {
        return packet;
    }
    return Prepended(extradata, packet);
}

AnnexBConverter::AnnexBConverter(const AVCodecParameters& stream) {
    _TakeExtradata({stream.extradata, static_cast<size_t>(stream.extradata_size)});
}

Packet AnnexBConverter::Convert(const Packet& packet) {
    size_t size = 0;
    if (const uint8_t* extradata = av_packet_get_side_data(packet.Get(), AV_PKT_DATA_NEW_EXTRADATA, &size)) {
        _TakeExtradata({extradata, size});
    }
    // The filter would take a packet without data for the end of the stream.
    if (packet->size == 0) return {};
    return _Prefixed ? _Filter(packet) : _WithParameterSets(packet);
}

void AnnexBConverter::_TakeExtradata(std::span<const uint8_t> extradata) {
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
    input.extradata = static_cast<uint8_t*>(Allocated(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE)));
    input.extradata_size = static_cast<int>(extradata.size());
    std::copy(extradata.begin(), extradata.end(), input.extradata);
    if (av_bsf_init(filter) < 0) _Prefixed.reset();
}

Packet AnnexBConverter::_Filter(const Packet& packet) {
    const Packet result = packet.Clone();
    if (av_bsf_send_packet(_Prefixed.get(), result.Get()) < 0) return {};
    return av_bsf_receive_packet(_Prefixed.get(), result.Get()) == 0 ? result : Packet();
}

Packet AnnexBConverter::_WithParameterSets(const Packet& packet) {
    if (_ParameterSets.empty() || !packet.IsKey()) return packet;
    if (HasSps(packet.Bytes())) {
        _ParameterSets.clear();
        return packet;
    }
    return Prepended(_ParameterSets, packet);
}

}  // namespace ZEL

#include "companions/zu_mk_api/program_stream.h"

#include <algorithm>
#include <array>

namespace ZEL::Mk {
namespace {

using View = std::span<const uint8_t>;

constexpr std::array<uint8_t, 3> kStartCode{0, 0, 1};
enum UnitType { kIdrSlice = 5, kSps = 7, kPps = 8, kDelimiter = 9 };
enum StreamId : uint8_t { kPackHeader = 0xBA, kSystemHeader = 0xBB, kStreamMap = 0xBC, kVideo = 0xE0 };

constexpr uint8_t kH264StreamType = 0x1B;
constexpr uint64_t kMuxRate = 100'000'000 / 400;  // An upper bound of 100 Mbit/s, in units of 50 bytes a second.
constexpr size_t kMaxPesPayload = 65000;          // The 16-bit length also counts the rest of the header.
constexpr size_t kMaxRtpPayload = 1388;
constexpr size_t kRtpHeaderSize = 12;
constexpr uint8_t kRtpVersion2 = 0x80;
constexpr uint8_t kRtpMarker = 0x80;
constexpr uint8_t kRtpPayloadType = 96;

void PutNumber(Bytes& out, uint64_t value, int size) {
    while (size-- > 0) out.push_back(value >> (8 * size));
}

void PutBytes(Bytes& out, View bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutStartCode(Bytes& out, StreamId id) {
    PutBytes(out, kStartCode);
    out.push_back(id);
}

/// The low 33 bits of a time as groups of 3, 15 and 15 bits, each followed by a marker bit.
uint64_t MarkedTime(uint64_t time) {
    return (time >> 30 & 7) << 33 | 1ULL << 32 | (time >> 15 & 0x7FFF) << 17 | 1 << 16 | (time & 0x7FFF) << 1 | 1;
}

uint32_t Crc32(View bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (const uint32_t byte : bytes) {
        crc ^= byte << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc >> 31 ? 0x04C11DB7 : 0);
    }
    return crc;
}

void PutPackHeader(Bytes& out, int64_t clock) {
    PutStartCode(out, kPackHeader);
    PutNumber(out, 1ULL << 46 | MarkedTime(clock) << 10 | 1, 6);  // "01", the clock, no clock extension, a marker
    PutNumber(out, kMuxRate << 2 | 3, 3);
    out.push_back(0xF8);  // No stuffing.
}

void PutSystemHeader(Bytes& out) {
    PutStartCode(out, kSystemHeader);
    PutNumber(out, 9, 2);
    PutNumber(out, 1 << 23 | kMuxRate << 1 | 1, 3);
    out.insert(out.end(), {0x00, 0x21, 0x7F});    // No sound, one video stream.
    out.insert(out.end(), {kVideo, 0xE8, 0x00});  // Its buffer holds 2 MiB.
}

void PutStreamMap(Bytes& out) {
    const size_t start = out.size();
    PutStartCode(out, kStreamMap);
    PutNumber(out, 14, 2);
    out.insert(out.end(), {0xE0, 0xFF, 0, 0});                     // Current, version 0, no descriptors.
    out.insert(out.end(), {0, 4, kH264StreamType, kVideo, 0, 0});  // One stream, without descriptors.
    PutNumber(out, Crc32(View(out).subspan(start)), 4);
}

void PutPesPackets(Bytes& out, View picture, int64_t dts, int64_t pts) {
    // Only the first packet of a picture is aligned with it and has its time stamps.
    Bytes header{0x84, 0xC0, 10};
    PutNumber(header, 3ULL << 36 | MarkedTime(pts), 5);
    PutNumber(header, 1ULL << 36 | MarkedTime(dts), 5);
    while (!picture.empty()) {
        const View payload = picture.first(std::min(picture.size(), kMaxPesPayload));
        PutStartCode(out, kVideo);
        PutNumber(out, header.size() + payload.size(), 2);
        PutBytes(out, header);
        PutBytes(out, payload);
        picture = picture.subspan(payload.size());
        header = {0x80, 0x00, 1, 0xFF};  // The stuffing byte keeps the header from ending like a start code.
    }
}

/// Calls `visit` with the type of each unit and its bytes, three-byte start code included.
template <typename Visit>
void ForEachUnit(View picture, Visit visit) {
    const auto find = [&](View::iterator from) {
        return std::search(from, picture.end(), kStartCode.begin(), kStartCode.end());
    };
    for (auto start = find(picture.begin()); picture.end() - start > std::ssize(kStartCode);) {
        const auto header = start + kStartCode.size();
        const auto end = find(header);
        visit(*header & 0x1F, View(start, end));
        start = end;
    }
}

}  // namespace

Pack ProgramStreamPacker::PackPicture(View picture, int64_t dts, int64_t pts) {
    bool has_idr = false;
    bool has_sps = false;
    auto after_delimiter = picture.begin();
    ForEachUnit(picture, [&](int type, View unit) {
        has_idr |= type == kIdrSlice;
        has_sps |= type == kSps;
        if (type == kSps) _Sps.assign(unit.begin(), unit.end());
        if (type == kPps) _Pps.assign(unit.begin(), unit.end());
        if (type == kDelimiter) after_delimiter = unit.end();
    });

    Bytes completed;
    if (has_idr && !has_sps) {
        completed.assign(picture.begin(), after_delimiter);
        PutBytes(completed, _Sps);
        PutBytes(completed, _Pps);
        completed.insert(completed.end(), after_delimiter, picture.end());
        picture = completed;
    }

    // An encoder that refreshes the picture gradually sends no IDR slices: its parameter sets mark where to start.
    Pack pack{.timestamp = static_cast<uint32_t>(pts), .key = has_idr || has_sps};
    PutPackHeader(pack.bytes, dts);
    if (pack.key) {
        PutSystemHeader(pack.bytes);
        PutStreamMap(pack.bytes);
    }
    PutPesPackets(pack.bytes, picture, dts, pts);
    return pack;
}

std::vector<Bytes> RtpPacker::Split(const Pack& pack) {
    std::vector<Bytes> packets;
    for (View rest = pack.bytes; !rest.empty();) {
        const View payload = rest.first(std::min(rest.size(), kMaxRtpPayload));
        rest = rest.subspan(payload.size());

        Bytes& packet = packets.emplace_back();
        if (_Framed) PutNumber(packet, kRtpHeaderSize + payload.size(), 2);
        packet.push_back(kRtpVersion2);
        packet.push_back(kRtpPayloadType | (rest.empty() ? kRtpMarker : 0));
        PutNumber(packet, _Sequence++, 2);
        PutNumber(packet, pack.timestamp, 4);
        PutNumber(packet, _Ssrc, 4);
        PutBytes(packet, payload);
    }
    return packets;
}

}  // namespace ZEL::Mk

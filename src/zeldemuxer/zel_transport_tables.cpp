#include "zeldemuxer/zel_transport_tables.h"

#include <climits>

extern "C" {
#include <libavutil/crc.h>
}

namespace ZEL::Demuxer {
namespace {

constexpr uint16_t kProgramAssociationPid = 0;
constexpr uint8_t kProgramAssociationTable = 0x00;
constexpr uint8_t kProgramMapTable = 0x02;
/// Table id, length, number, version, section numbers; the checksum at the end.
constexpr size_t kSectionHeaderSize = 8;
constexpr size_t kChecksumSize = 4;

uint16_t Number13(std::span<const uint8_t> bytes) {
    return static_cast<uint16_t>(((bytes[0] & 0x1F) << 8) | bytes[1]);
}

size_t Length12(std::span<const uint8_t> bytes) {
    return static_cast<size_t>(((bytes[0] & 0x0F) << 8) | bytes[1]);
}

/// The section that begins in this packet, when it is whole, undamaged and in force; else empty. A table too large
/// for one packet is left alone: a program of a few streams never has one.
std::span<const uint8_t> SectionIn(std::span<const uint8_t> packet) {
    const bool has_adaptation = packet[3] & 0x20;
    size_t offset = 4;
    if (has_adaptation) offset += 1 + size_t{packet[4]};
    if (offset >= packet.size()) return {};
    offset += 1 + size_t{packet[offset]};  // the pointer to the section's first byte
    if (offset + 3 > packet.size()) return {};

    const auto rest = packet.subspan(offset);
    const size_t size = 3 + Length12(rest.subspan(1));
    if (size < kSectionHeaderSize + kChecksumSize || size > rest.size()) return {};
    const auto section = rest.first(size);
    if (av_crc(av_crc_get_table(AV_CRC_32_IEEE), UINT32_MAX, section.data(), section.size()) != 0) return {};
    const bool in_force = section[5] & 0x01;
    return in_force ? section : std::span<const uint8_t>{};
}

/// So many packet starts in bytes that end inside a packet tell a transport stream from noise.
constexpr size_t kStartsToTell = 4;

/// Where the first of the packets begins when every one of them does so, 188 bytes apart; for fewer than four, only
/// whole packets count, so that noise is seldom taken for them.
std::optional<size_t> FirstPacketOf(std::span<const uint8_t> bytes) {
    const auto syncs_from = [&](size_t position) {
        while (position < bytes.size() && bytes[position] == kTransportSyncByte) position += kTransportPacketSize;
        return position >= bytes.size();
    };
    if (bytes.size() < kStartsToTell * kTransportPacketSize) {
        return bytes.size() % kTransportPacketSize == 0 && syncs_from(0) ? std::optional<size_t>(0) : std::nullopt;
    }
    for (size_t start = 0; start < kTransportPacketSize; ++start) {
        if (syncs_from(start)) return start;
    }
    return std::nullopt;
}

}  // namespace

bool HasTransportSync(std::span<const uint8_t> bytes) {
    return FirstPacketOf(bytes).has_value();
}

bool TransportFraming::Follow(std::span<const uint8_t> datagram) {
    // A sender cuts inside a packet where its buffer of several packets is full; else it ends with a packet.
    const auto continues = [&](size_t first) {
        size_t starts = 0;
        for (size_t position = first; position < datagram.size(); position += kTransportPacketSize, ++starts) {
            if (datagram[position] != kTransportSyncByte) return false;
        }
        return starts >= kStartsToTell ||
               (first <= datagram.size() && (datagram.size() - first) % kTransportPacketSize == 0);
    };
    std::optional<size_t> first = _NextPacket;
    if (!first || !continues(*first)) first = FirstPacketOf(datagram);
    if (!first) return false;
    // The bytes from the last packet's start on, and from there to its end in the next datagram.
    const size_t into_last = (datagram.size() - *first) % kTransportPacketSize;
    _NextPacket = *first >= datagram.size() ? *first - datagram.size()
                                            : (kTransportPacketSize - into_last) % kTransportPacketSize;
    return true;
}

bool TransportTables::Follow(std::span<const uint8_t> bytes) {
    _Partial.insert(_Partial.end(), bytes.begin(), bytes.end());
    bool changed = false;
    size_t position = 0;
    while (_Partial.size() - position >= kTransportPacketSize) {
        if (_Partial[position] != kTransportSyncByte) {
            ++position;
            continue;
        }
        changed |= _OnPacket(std::span(_Partial).subspan(position, kTransportPacketSize));
        position += kTransportPacketSize;
    }
    _Partial.erase(_Partial.begin(), _Partial.begin() + static_cast<std::ptrdiff_t>(position));
    return changed;
}

bool TransportTables::_OnPacket(std::span<const uint8_t> packet) {
    const bool damaged = packet[1] & 0x80;
    const bool starts_section = packet[1] & 0x40;
    const bool has_payload = packet[3] & 0x10;
    const uint16_t pid = Number13(packet.subspan(1));
    const bool is_table = pid == kProgramAssociationPid || _ProgramMapPids.contains(pid);
    if (damaged || !starts_section || !has_payload || !is_table) return false;

    const auto section = SectionIn(packet);
    if (section.empty()) return false;
    if (pid == kProgramAssociationPid && section[0] == kProgramAssociationTable) {
        _OnProgramAssociation(section);
    } else if (pid != kProgramAssociationPid && section[0] == kProgramMapTable) {
        return _OnProgramMap(section);
    }
    return false;
}

void TransportTables::_OnProgramAssociation(std::span<const uint8_t> section) {
    constexpr size_t kEntrySize = 4;
    const auto entries = section.subspan(kSectionHeaderSize, section.size() - kSectionHeaderSize - kChecksumSize);
    for (size_t offset = 0; offset + kEntrySize <= entries.size(); offset += kEntrySize) {
        const bool is_network_table = entries[offset] == 0 && entries[offset + 1] == 0;
        if (!is_network_table) _ProgramMapPids.insert(Number13(entries.subspan(offset + 2)));
    }
}

bool TransportTables::_OnProgramMap(std::span<const uint8_t> section) {
    constexpr size_t kProgramInfoSize = 4;  // the clock's stream number and the length of the descriptors
    constexpr size_t kStreamEntrySize = 5;
    if (section.size() < kSectionHeaderSize + kProgramInfoSize + kChecksumSize) return false;
    const auto body = section.first(section.size() - kChecksumSize);
    size_t offset = kSectionHeaderSize + kProgramInfoSize + Length12(body.subspan(kSectionHeaderSize + 2));

    bool changed = false;
    for (; offset + kStreamEntrySize <= body.size(); offset += kStreamEntrySize + Length12(body.subspan(offset + 3))) {
        const uint8_t type = body[offset];
        const auto [known, added] = _StreamTypes.try_emplace(Number13(body.subspan(offset + 1)), type);
        changed |= !added && known->second != type;
        known->second = type;
    }
    return changed;
}

}  // namespace ZEL::Demuxer

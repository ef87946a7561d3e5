#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace ZEL::Demuxer {

/// Of an MPEG-TS packet, and its first byte.
constexpr size_t kTransportPacketSize = 188;
constexpr uint8_t kTransportSyncByte = 0x47;

/// Whether the bytes are whole MPEG-TS packets, or several that are cut at any place.
bool HasTransportSync(std::span<const uint8_t> bytes);

/// Follows the program tables of an MPEG-TS byte stream. FFmpeg keeps the codec that a stream number had at first, so
/// when an encoder changes from H.264 to HEVC under the same number, only the tables tell. One thread uses it.
class TransportTables {
public:
    /// Takes the next bytes, which may cut across the transport packets. True when a table among them gives a stream
    /// another type than an earlier table did. Damaged tables are ignored.
    bool Follow(std::span<const uint8_t> bytes);

private:
    bool _OnPacket(std::span<const uint8_t> packet);
    void _OnProgramAssociation(std::span<const uint8_t> section);
    bool _OnProgramMap(std::span<const uint8_t> section);

    std::vector<uint8_t> _Partial;  ///< The start of a packet that the next bytes complete.
    std::set<uint16_t> _ProgramMapPids;
    std::map<uint16_t, uint8_t> _StreamTypes;  ///< By the stream's number.
};

}  // namespace ZEL::Demuxer

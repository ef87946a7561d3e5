#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace ZEL::Demuxer {

/// Of an MPEG-TS packet, and its first byte.
constexpr size_t kTransportPacketSize = 188;
constexpr uint8_t kTransportSyncByte = 0x47;

/// Whether the bytes are whole MPEG-TS packets, or several that are cut at any place.
bool HasTransportSync(std::span<const uint8_t> bytes);

/// Tells the datagrams of an MPEG-TS stream from others that come to its port, such as the noise of a jammed link.
/// FFmpeg's reader would search such bytes for sync bytes and take what follows each for a packet of the stream,
/// payload of its pictures among them. A datagram is the stream's when it has a sync byte wherever the stream's next
/// packets begin, 188 bytes apart from where the datagram before left off, and ends with a packet or holds four packet
/// starts or more. That holds as well for a sender that cuts its stream at any byte, as FFmpeg's own output does: it
/// cuts inside a packet only where its buffer, of several packets, is full. A datagram that breaks the pattern is
/// the stream's all the same when it is a transport stream in itself, as `HasTransportSync` tells, as after a lost
/// datagram or when another sender begins; the packets are counted from it on. One thread uses it.
class TransportFraming {
public:
    /// Whether the datagram is the stream's; the first one is when it is a transport stream in itself.
    bool Follow(std::span<const uint8_t> datagram);

private:
    std::optional<size_t> _NextPacket;  ///< Where the next packet begins in the next datagram.
};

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

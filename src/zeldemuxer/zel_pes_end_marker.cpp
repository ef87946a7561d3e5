#include "zeldemuxer/zel_pes_end_marker.h"

#include <algorithm>

#include "zeldemuxer/zel_transport_tables.h"

namespace ZEL::Demuxer {
namespace {

/// So many payloads ended with stuffing, nothing stuffed within one: the stream stuffs only at their ends.
constexpr int kStuffedEndsToTrust = 15;
constexpr size_t kHeaderSize = 4;
constexpr uint16_t kNullPid = 0x1fff;
constexpr size_t kEmptyPayloadSize = 9;  // a PES header without time stamps

uint16_t PidOf(std::span<const uint8_t> packet) {
    return static_cast<uint16_t>((packet[1] & 0x1f) << 8 | packet[2]);
}

/// Whether the adaptation field is longer than what it carries, so that the payload ends before the packet does.
bool IsStuffed(std::span<const uint8_t> packet) {
    const size_t length = packet[4];
    if (length == 0) return true;  // the length byte alone shortens the payload by one
    const auto field = packet.subspan(5, std::min(length, packet.size() - 5));
    const uint8_t flags = field[0];
    // A field that carries nothing, not even a flag, is there to shorten the payload: by two bytes when it is the
    // flags alone.
    if (flags == 0) return true;
    size_t used = 1;
    if (flags & 0x10) used += 6;                                         // clock reference
    if (flags & 0x08) used += 6;                                         // original clock reference
    if (flags & 0x04) used += 1;                                         // splice countdown
    if ((flags & 0x02) && used < field.size()) used += 1 + field[used];  // private data
    if ((flags & 0x01) && used < field.size()) used += 1 + field[used];  // extension
    return length > used;
}

bool IsRandomAccess(std::span<const uint8_t> packet, bool adaptation) {
    return adaptation && packet[4] > 0 && (packet[5] & 0x40);
}

bool IsWholePackets(std::span<const uint8_t> bytes) {
    if (bytes.size() % kTransportPacketSize != 0) return false;
    for (size_t at = 0; at < bytes.size(); at += kTransportPacketSize) {
        if (bytes[at] != kTransportSyncByte) return false;
    }
    return true;
}

}  // namespace

std::span<const uint8_t> PesEndMarker::Mark(std::span<const uint8_t> datagram) {
    if (!IsWholePackets(datagram)) {
        _LoseTrack();
        return datagram;
    }
    _Marked.clear();
    if (_OutOfStep) {
        // Of a packet that FFmpeg began in the bytes before, the null packet's end fills the rest; the next sync byte
        // that FFmpeg finds is the datagram's first.
        _OutOfStep = false;
        _Marked.assign(kTransportPacketSize, 0xff);
        _Marked[0] = kTransportSyncByte;
        _Marked[1] = static_cast<uint8_t>(kNullPid >> 8);
        _Marked[2] = static_cast<uint8_t>(kNullPid & 0xff);
        _Marked[3] = 0x10;  // a payload of stuffing
    }
    for (size_t at = 0; at < datagram.size(); at += kTransportPacketSize) {
        _OnPacket(datagram.subspan(at, kTransportPacketSize));
    }
    // FFmpeg reads a datagram at once, so a mark at its end hands the picture over as early as one right after the
    // stuffed packet would, and a stuffed packet that the datagram itself goes on from has cost nothing.
    for (auto& [pid, stream] : _Streams) {
        if (stream.open && stream.last_stuffed && stream.trust == Trust::Trusted) _AppendEnd(pid, stream);
    }
    return _Marked;
}

/// FFmpeg reads bytes that are not whole packets out of step, and would take the first bytes of what follows for the
/// rest of a packet, so the next datagram of whole packets begins with a null packet that puts it in step again. The
/// bytes may also have ended a payload or begun one, so none is open until its start has come in whole packets. What a
/// stream has shown of its stuffing stays, since alien or damaged bytes do not change the habits of its sender, and
/// noise would otherwise keep a stream from ever being trusted. A payload that was marked stays so: FFmpeg holds the
/// empty one for it, and would make a picture without a time stamp of what follows.
void PesEndMarker::_LoseTrack() {
    _OutOfStep = true;
    for (auto& [pid, stream] : _Streams) {
        stream.open = false;
        stream.intact = false;
        stream.last_stuffed = false;
    }
}

void PesEndMarker::_OnPacket(std::span<const uint8_t> packet) {
    _Marked.insert(_Marked.end(), packet.begin(), packet.end());
    const uint16_t pid = PidOf(packet);
    const bool start = packet[1] & 0x40;
    const bool adaptation = packet[3] & 0x20;
    const bool has_payload = packet[3] & 0x10;
    const size_t payload_at = kHeaderSize + (adaptation ? 1 + size_t{packet[4]} : 0);
    // Without a payload the counter stays.
    if (!has_payload || payload_at >= kTransportPacketSize) return;
    const auto payload = packet.subspan(payload_at);
    const uint8_t continuity = packet[3] & 0x0f;
    const bool stuffed = adaptation && IsStuffed(packet);

    const auto found = _Streams.find(pid);
    const bool continuous = found != _Streams.end() && continuity == ((found->second.last_continuity + 1) & 0x0f);
    if (start) {
        _OnStart(pid, packet, payload, continuous);
    } else if (found != _Streams.end()) {
        Stream& stream = found->second;
        // Lost bytes would hide where the payload ended.
        if (!continuous) stream.intact = false;
        if (continuous && stream.last_stuffed && stream.intact) stream.trust = Trust::Never;
        if (stream.marked) {
            _Marked.resize(_Marked.size() - kTransportPacketSize);
            stream.last_continuity = continuity;
            return;
        }
    }

    const auto known = _Streams.find(pid);
    if (known == _Streams.end()) return;
    Stream& stream = known->second;
    stream.last_continuity = continuity;
    stream.last_stuffed = stuffed;
}

void PesEndMarker::_OnStart(uint16_t pid, std::span<const uint8_t> packet, std::span<const uint8_t> payload,
                            bool continuous) {
    const bool video = payload.size() >= kEmptyPayloadSize && payload[0] == 0 && payload[1] == 0 && payload[2] == 1 &&
                       (payload[3] & 0xf0) == 0xe0;
    if (!video) {
        _Streams.erase(pid);
        return;
    }
    Stream& stream = _Streams[pid];
    // The payload that ends here ended with its latest packet. One that came whole and ended full tells nothing.
    if (continuous && stream.intact && stream.last_stuffed) {
        ++stream.stuffed_ends;
        stream.key_among_them |= stream.key;
    }
    if (stream.trust == Trust::Learning && stream.stuffed_ends >= kStuffedEndsToTrust && stream.key_among_them) {
        stream.trust = Trust::Trusted;
    }

    stream.stream_id = payload[3];
    const bool unstated_length = payload[4] == 0 && payload[5] == 0;
    stream.open = unstated_length;
    stream.marked = false;
    stream.intact = unstated_length;
    stream.key = IsRandomAccess(packet, packet[3] & 0x20);
}

void PesEndMarker::_AppendEnd(uint16_t pid, Stream& stream) {
    stream.open = false;
    stream.marked = true;
    const size_t stuffing = kTransportPacketSize - kHeaderSize - 1 - kEmptyPayloadSize;
    const size_t at = _Marked.size();
    _Marked.resize(at + kTransportPacketSize, 0xff);
    const auto packet = std::span(_Marked).subspan(at);
    packet[0] = kTransportSyncByte;
    packet[1] = static_cast<uint8_t>(0x40 | pid >> 8);  // starts a payload
    packet[2] = static_cast<uint8_t>(pid & 0xff);
    packet[3] = static_cast<uint8_t>(0x30 | stream.last_continuity);
    packet[4] = static_cast<uint8_t>(stuffing);
    packet[5] = 0x80;  // discontinuity: the repeated counter is no loss
    constexpr uint8_t kEmptyPayload[] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x80, 0x00, 0x00};
    std::copy(std::begin(kEmptyPayload), std::end(kEmptyPayload), packet.end() - kEmptyPayloadSize);
    packet[kTransportPacketSize - kEmptyPayloadSize + 3] = stream.stream_id;
}

}  // namespace ZEL::Demuxer

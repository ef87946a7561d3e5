// The SEI message around the metadata bytes.
#include <array>
#include <cstring>

#include "companions/zu_meta_data_processing/result_buffer.h"
#include "companions/zu_meta_data_processing/zu_meta_data_processing.h"

namespace zu::metadata {
namespace {

// Tells this metadata from other user data of the same SEI type. Assemble writes it and
// FindInMessages compares it, so a changed byte makes existing streams unreadable.
constexpr std::array<uint8_t, 16> kUuid = {0x7c, 0x1e, 0x5a, 0x62, 0x9d, 0x43, 0x4b, 0x08,
                                           0xa6, 0xf1, 0x3b, 0xe2, 0xd4, 0x90, 0x5c, 0x77};
constexpr std::array<uint8_t, 3> kStartCode = {0, 0, 1};
constexpr uint8_t kH264Sei = 6;
constexpr uint8_t kHevcPrefixSei = 39;
constexpr uint8_t kUserDataUnregistered = 5;
constexpr uint8_t kEmulationPrevention = 3;
constexpr uint8_t kStopBit = 0x80;
// Serves both framings that Assemble writes: a four-byte length, or the start code 0, 0, 0, 1.
constexpr size_t kPrefixSize = 4;

/// The units of a packet that consists exactly of length-prefixed units; else none.
std::vector<ByteView> LengthPrefixedUnits(ByteView packet) {
    std::vector<ByteView> units;
    while (packet.size() > kPrefixSize) {
        size_t length = 0;
        // The length is big-endian: 0, 0, 1, 2 gives 258.
        for (const uint8_t byte : packet.first(kPrefixSize)) length = length << 8 | byte;
        // The loop condition keeps the subtraction from wrapping below zero.
        if (length == 0 || length > packet.size() - kPrefixSize) break;
        units.push_back(packet.subspan(kPrefixSize, length));
        packet = packet.subspan(kPrefixSize + length);
    }
    // Leftover bytes mean that the packet is not framed this way, so the units found so far are
    // dropped too.
    if (!packet.empty()) units.clear();
    return units;
}

// Returns the size of the input when there is no start code, which callers use as the end of the
// last unit.
size_t FindStartCode(ByteView bytes) {
    const void* found =
        bytes.empty() ? nullptr : memmem(bytes.data(), bytes.size(), kStartCode.data(), kStartCode.size());
    return found ? static_cast<const uint8_t*>(found) - bytes.data() : bytes.size();
}

// Bytes before the first start code are skipped. Since the search is for three bytes, the extra
// zero of a four-byte start code stays at the end of the unit before it.
std::vector<ByteView> StartCodeUnits(ByteView packet) {
    std::vector<ByteView> units;
    for (size_t end = FindStartCode(packet); end < packet.size();) {
        packet = packet.subspan(end + kStartCode.size());
        end = FindStartCode(packet);
        units.push_back(packet.first(end));
    }
    return units;
}

/// What follows the header of an SEI unit; nothing for any other unit.
ByteView SeiBody(ByteView unit, int codec) {
    // The HEVC header has two bytes and the H.264 header one, so a longer unit has something left
    // after either.
    if (unit.size() <= 2) return {};
    if (codec == ZU_CODEC_H264 && (unit[0] & 0x1F) == kH264Sei) return unit.subspan(1);
    // The HEVC type is in bits 1 to 6: 0x4E >> 1 is 39.
    if (codec == ZU_CODEC_HEVC && (unit[0] >> 1 & 0x3F) == kHevcPrefixSei) return unit.subspan(2);
    return {};
}

Bytes Unescape(ByteView escaped) {
    Bytes plain;
    plain.reserve(escaped.size());
    int zeros = 0;
    for (const uint8_t byte : escaped) {
        // After two zeros a 3 is dropped: 0, 0, 3, 1 becomes 0, 0, 1. The dropped byte also resets
        // the count.
        if (zeros < 2 || byte != kEmulationPrevention) plain.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return plain;
}

void AppendEscaped(ByteView plain, Bytes& escaped) {
    int zeros = 0;
    for (const uint8_t byte : plain) {
        // Without the inserted 3, metadata holding 0, 0, 1 would look like a start code. The count
        // restarts after it, so five zeros become 0, 0, 3, 0, 0, 3, 0.
        if (zeros == 2 && byte <= kEmulationPrevention) {
            escaped.push_back(kEmulationPrevention);
            zeros = 0;
        }
        escaped.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
}

/// A message's type and its size are each a run of 255s and a last, smaller byte, summed.
size_t TakeNumber(ByteView& bytes) {
    size_t sum = 0;
    // The bytes 255, 45 give 300. The view moves along with the sum, and a run cut off by the end
    // of the input gives what was summed so far.
    for (uint8_t byte = 0xFF; byte == 0xFF && !bytes.empty(); bytes = bytes.subspan(1)) sum += byte = bytes.front();
    return sum;
}

Bytes FindInMessages(ByteView messages) {
    while (!messages.empty()) {
        const size_t type = TakeNumber(messages);
        // The closing stop bit is read as a message too: type 128, and size 0 because nothing
        // follows. That empties the view and ends the loop.
        const size_t size = TakeNumber(messages);
        if (size > messages.size()) break;
        const ByteView payload = messages.first(size);
        // A size above 16 guarantees the whole UUID for the comparison and at least one byte of
        // metadata after it.
        if (type == kUserDataUnregistered && size > kUuid.size() &&
            std::equal(kUuid.begin(), kUuid.end(), payload.begin())) {
            return {payload.begin() + kUuid.size(), payload.end()};
        }
        messages = messages.subspan(size);
    }
    return {};
}

Bytes Parse(ByteView packet, int codec) {
    // A length of 1, or of 256 to 511, looks like a start code, so the first bytes cannot tell the framing.
    for (const auto split : {LengthPrefixedUnits, StartCodeUnits}) {
        for (const ByteView unit : split(packet)) {
            // The unescaped bytes are a temporary that lives until this initialisation ends, so
            // FindInMessages returns a copy and not a view.
            if (Bytes found = FindInMessages(Unescape(SeiBody(unit, codec))); !found.empty()) return found;
        }
    }
    return {};
}

Bytes Assemble(ByteView metadata, bool annex_b) {
    if (metadata.empty()) return {};

    const size_t size = kUuid.size() + metadata.size();
    Bytes body{kH264Sei, kUserDataUnregistered};
    // Inverse of TakeNumber. The last byte is written even when it is 0: 494 bytes of metadata
    // make a size of 510, written as 255, 255, 0.
    body.insert(body.end(), size / 0xFF, 0xFF);
    body.push_back(size % 0xFF);
    body.insert(body.end(), kUuid.begin(), kUuid.end());
    body.insert(body.end(), metadata.begin(), metadata.end());
    body.push_back(kStopBit);

    Bytes unit(kPrefixSize);
    // The four reserved bytes stay outside the escaping, whose count of zeros starts anew with the
    // body.
    AppendEscaped(body, unit);
    // The length is taken after escaping, so it includes the inserted bytes but not the prefix.
    const size_t prefix = annex_b ? 1 : unit.size() - kPrefixSize;
    for (size_t i = 0; i < kPrefixSize; ++i) unit[i] = static_cast<uint8_t>(prefix >> 8 * (kPrefixSize - 1 - i));
    return unit;
}

}  // namespace
}  // namespace zu::metadata

using namespace zu::metadata;

int zu_video_sei_data_parse(const uint8_t* packet, int size, int codec, uint8_t** buffer, int* length) {
    return Deliver(buffer, length, [&] { return Parse(Input(packet, size), codec); });
}

int zu_video_sei_data_assembly_h264(const uint8_t* metadata, int size, uint8_t** buffer, int* length, uint8_t annex_b) {
    return Deliver(buffer, length, [&] { return Assemble(Input(metadata, size), annex_b != 0); });
}

void zu_meta_data_processing_buffer_free(uint8_t* buffer) {
    // Matches the array form of new in Deliver.
    delete[] buffer;
}

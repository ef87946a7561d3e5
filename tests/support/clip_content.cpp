// What a clip holds: metadata and painted pictures.
#include <cstring>

#include <zlib.h>

#include "support/clip.h"

namespace ZEL::Test {
namespace {

// Size of the uncompressed records of type 1 metadata; type 2 appends one `MetaDataBasicRecord`,
// which therefore starts at this offset.
constexpr size_t kPositionSize = sizeof(ExternalUseParameter) + sizeof(FramePosRecord);

template <typename Record>
void Append(std::vector<uint8_t>& bytes, const Record& record) {
    const auto* first = reinterpret_cast<const uint8_t*>(&record);
    bytes.insert(bytes.end(), first, first + sizeof record);
}

uint8_t* Row(const AVFrame& picture, int plane, int y) {
    return picture.data[plane] + y * picture.linesize[plane];
}

}  // namespace

std::vector<uint8_t> Metadata::Plain() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(kPositionSize);
    Append(bytes, external);
    Append(bytes, position);
    if (basic) Append(bytes, *basic);
    return bytes;
}

// `compress` needs room for its worst case, so the buffer starts at `compressBound` and shrinks to
// the size reported back. The first byte stays outside the compressed data and holds the type.
std::vector<uint8_t> Metadata::Wire() const {
    const auto plain = Plain();
    uLongf size = compressBound(plain.size());
    std::vector<uint8_t> wire(1 + size, Type());
    compress(wire.data() + 1, &size, plain.data(), plain.size());
    wire.resize(1 + size);
    return wire;
}

// The length alone tells the two types apart, so a span of any other length gives no metadata.
std::optional<Metadata> Metadata::FromPlain(std::span<const uint8_t> records) {
    const bool full = records.size() == kPositionSize + sizeof(MetaDataBasicRecord);
    if (!full && records.size() != kPositionSize) return std::nullopt;

    Metadata metadata;
    std::memcpy(&metadata.external, records.data(), sizeof(ExternalUseParameter));
    std::memcpy(&metadata.position, records.data() + sizeof(ExternalUseParameter), sizeof(FramePosRecord));
    if (full) {
        metadata.basic = std::make_shared<MetaDataBasicRecord>();
        std::memcpy(metadata.basic.get(), records.data() + kPositionSize, sizeof(MetaDataBasicRecord));
    }
    return metadata;
}

std::optional<Metadata> Metadata::FromWire(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> plain(kPositionSize + sizeof(MetaDataBasicRecord));
    uLongf size = plain.size();
    // The type byte is skipped without a look, as `FromPlain` goes by the unpacked size. The
    // buffer fits the larger type, so longer records fail here. Bytes after the end of the zlib
    // stream do no harm, which `ReadPacketNumbers` relies on.
    if (bytes.empty() || uncompress(plain.data(), &size, bytes.data() + 1, bytes.size() - 1) != Z_OK) return {};
    return FromPlain(std::span(plain).first(size));
}

Metadata NumberedMetadata(int number) {
    Metadata metadata;
    metadata.position.flight_time = number;
    metadata.position.display_mode = 2;
    metadata.position.tracking_state = 2;
    return metadata;
}

std::vector<uint8_t> SeiUnit(std::span<const uint8_t> wire, AVCodecID codec) {
    std::vector<uint8_t> message{5};
    size_t size = kMetadataUuid.size() + wire.size();
    // The size is coded as a run of 255s and a last byte below 255: 300 becomes 255, 45, and 255
    // becomes 255, 0. The last byte is needed even when it is 0.
    for (; size >= 255; size -= 255) message.push_back(255);
    message.push_back(size);
    message.insert(message.end(), kMetadataUuid.begin(), kMetadataUuid.end());
    message.insert(message.end(), wire.begin(), wire.end());
    // The stop bit and its padding, which end the unit's payload.
    message.push_back(0x80);

    // NAL type 6 is SEI in H.264. HEVC has a header of two bytes, with the prefix SEI type 39
    // above the lowest bit of the first.
    auto unit =
        codec == AV_CODEC_ID_H264 ? std::vector<uint8_t>{0, 0, 0, 1, 6} : std::vector<uint8_t>{0, 0, 0, 1, 39 << 1, 1};
    for (const uint8_t byte : message) {
        // Two zeros before a byte of 0 to 3 could pass for a start code, so a 3 goes between: 0,
        // 0, 1 becomes 0, 0, 3, 1.
        if (byte <= 3 && unit.end()[-1] == 0 && unit.end()[-2] == 0) unit.push_back(3);
        unit.push_back(byte);
    }
    return unit;
}

void PaintNumbered(AVFrame& picture, int number) {
    PaintSolid(0, 100, 150)(picture, number);
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* row = Row(picture, 0, y);
        // Stays within 48 to 175 and moves on by 3 a picture, so that neighbours differ: the top
        // left corner of picture 10 is 48 + 30 = 78.
        for (int x = 0; x < picture.width; ++x) row[x] = 48 + ((x + y + 3 * number) & 127);
    }
    PaintNumber(picture, number);
}

void PaintNumber(AVFrame& picture, int number) {
    for (int y = picture.height - picture.height / 8; y < picture.height; ++y) {
        uint8_t* row = Row(picture, 0, y);
        // At a width of 320 each bit gets 20 pixels, so number 5 is white at x 0 to 19 and 40 to
        // 59. Bits above the lowest 16 are not painted.
        for (int x = 0; x < picture.width; ++x) row[x] = (number >> x * kNumberBits / picture.width & 1) ? 235 : 16;
    }
}

int ReadNumber(int width, int height, const std::function<int(int x, int y)>& brightness) {
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        // Low in the band, below the flight display's panels.
        if (brightness((2 * bit + 1) * width / (2 * kNumberBits), height - 1 - height / 100) > 128) number |= 1 << bit;
    }
    return number;
}

int ReadNumber(const AVFrame& picture) {
    return ReadNumber(picture.width, picture.height, [&](int x, int y) { return Row(picture, 0, y)[x]; });
}

Painter PaintSolid(uint8_t y, uint8_t u, uint8_t v) {
    return [=](AVFrame& picture, int) {
        for (int row = 0; row < picture.height; ++row) {
            std::memset(Row(picture, 0, row), y, picture.width);
            // Chroma has half the rows, so each is filled twice; rounding the width up covers the
            // last column of an odd picture.
            std::memset(Row(picture, 1, row / 2), u, (picture.width + 1) / 2);
            std::memset(Row(picture, 2, row / 2), v, (picture.width + 1) / 2);
        }
    };
}

std::vector<int> Numbers(int first, int end) {
    std::vector<int> numbers;
    for (int number = first; number < end; ++number) numbers.push_back(number);
    return numbers;
}

}  // namespace ZEL::Test

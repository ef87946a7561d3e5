/*
 * Reads clips back in two ways. `ReadClip` decodes the pictures and takes the metadata from the
 * side data that the decoder attaches, while the two packet readers go through
 * `ForEachPacketAsWritten` and look at the coded bytes themselves, without a decoder. So the
 * packet readers give results in file order and the decoding one in display order. Both ways of
 * finding metadata look for the UUID and leave the unpacking to `Metadata::FromWire`.
 */
#include <algorithm>

#include <zlib.h>

#include "support/clip.h"

namespace ZEL::Test {
namespace {

// Chains one CRC over the rows of all three planes. It goes row by row because `linesize` may be
// larger than the width, and the padding behind a row has no defined content. Chroma planes count
// half the width and height, as in 4:2:0.
uint32_t Checksum(const AVFrame& picture) {
    uLong sum = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane > 0;
        for (int y = 0; y < picture.height >> shift; ++y) {
            sum = crc32(sum, picture.data[plane] + y * picture.linesize[plane], picture.width >> shift);
        }
    }
    return sum;
}

/// As FFmpeg's decoder found it.
std::optional<Metadata> MetadataOf(const AVFrame& picture) {
    for (const AVFrameSideData* side : std::span(picture.side_data, picture.nb_side_data)) {
        if (side->type != AV_FRAME_DATA_SEI_UNREGISTERED) continue;
        // Other unregistered messages, such as an encoder's own settings text, have a different
        // UUID in their first 16 bytes and are passed over.
        if (!std::equal(kMetadataUuid.begin(), kMetadataUuid.end(), side->data)) continue;
        // The first message with the UUID decides: if it cannot be unpacked, the picture counts as
        // one without metadata.
        return Metadata::FromWire(std::span(side->data, side->size).subspan(kMetadataUuid.size()));
    }
    return std::nullopt;
}

/// As a packet carries it, in any NAL unit syntax.
std::optional<Metadata> MetadataOf(std::span<const uint8_t> packet) {
    // The escapes that keep start codes out of a unit may be anywhere in the compressed records.
    std::vector<uint8_t> bytes;
    for (const uint8_t byte : packet) {
        const bool escape = byte == 3 && bytes.size() >= 2 && bytes.end()[-1] == 0 && bytes.end()[-2] == 0;
        if (!escape) bytes.push_back(byte);
    }
    const auto uuid = std::search(bytes.begin(), bytes.end(), kMetadataUuid.begin(), kMetadataUuid.end());
    if (uuid == bytes.end()) return std::nullopt;
    // The span runs on to the end of the packet, slices included, because the message's length is
    // not read. Unpacking stops where the zlib stream ends.
    return Metadata::FromWire(std::span(uuid + kMetadataUuid.size(), bytes.end()));
}

/// Calls `use` with each video packet of a file as it was written: a parser would cut a picture at units that it takes
/// for the next one's start. False when the file cannot be opened.
bool ForEachPacketAsWritten(const std::string& path, const std::function<void(std::span<const uint8_t>)>& use) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, nullptr) < 0) return false;
    const InputContext input(opened);
    // Has to be set before `avformat_find_stream_info`, which reads packets and would otherwise
    // already set up parsers.
    opened->flags |= AVFMT_FLAG_NOPARSE;
    if (avformat_find_stream_info(opened, nullptr) < 0) return false;
    const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);

    const OwnedPacket packet(Allocated(av_packet_alloc()));
    for (; av_read_frame(opened, packet.get()) == 0; av_packet_unref(packet.get())) {
        // The span points into the packet, which is released before the next read, so `use` must
        // copy what it wants to keep. In a file without video the index is negative and matches no
        // packet.
        if (packet->stream_index == index) use(std::span(packet->data, packet->size));
    }
    return true;
}

}  // namespace

std::vector<int> ReadPacketNumbers(const std::string& path) {
    std::vector<int> numbers;
    ForEachPacketAsWritten(path, [&](std::span<const uint8_t> packet) {
        const auto metadata = MetadataOf(packet);
        // One entry for each packet, so that positions in the result match positions in the file.
        numbers.push_back(metadata ? static_cast<int>(metadata->position.flight_time) : -1);
    });
    return numbers;
}

// Splits at the three-byte start code 0, 0, 1. A packet in which none is found still gets an
// entry, with no units.
std::vector<std::vector<std::vector<uint8_t>>> ReadPacketUnits(const std::string& path) {
    std::vector<std::vector<std::vector<uint8_t>>> packets;
    ForEachPacketAsWritten(path, [&](std::span<const uint8_t> bytes) {
        std::vector<std::vector<uint8_t>>& units = packets.emplace_back();
        const auto start_at = [&](size_t from) {
            for (size_t at = from; at + 2 < bytes.size(); ++at) {
                if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1) return at;
            }
            return bytes.size();
        };
        for (size_t start = start_at(0); start < bytes.size();) {
            const size_t next = start_at(start + 3);
            // A four-byte start code begins with a zero that would otherwise count as the end of
            // the unit before. In 0, 0, 1, 6, 5, 0, 0, 0, 1 the next code is found at 6, and
            // stepping back to 5 leaves the unit 6, 5.
            size_t end = next;
            while (end > start + 3 && bytes[end - 1] == 0) --end;
            units.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(start + 3),
                               bytes.begin() + static_cast<ptrdiff_t>(end));
            start = next;
        }
    });
    return packets;
}

std::vector<ClipPicture> ReadClip(const std::string& path, const std::function<void(const AVFrame&)>& inspect) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, ("file:" + path).c_str(), nullptr, nullptr) < 0) return {};
    const InputContext input(opened);
    if (avformat_find_stream_info(opened, nullptr) < 0) return {};
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) return {};

    const AVStream& stream = *input->streams[index];
    const CodecContext decoder(Allocated(avcodec_alloc_context3(codec)));
    if (avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) return {};
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return {};

    std::vector<ClipPicture> pictures;
    const OwnedFrame frame(Allocated(av_frame_alloc()));
    const auto decode = [&](const AVPacket* packet) {
        // The result is not checked: a packet that the decoder refuses adds no picture, and
        // reading goes on. One packet may yield no picture or several, hence the loop that
        // follows.
        avcodec_send_packet(decoder.get(), packet);
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            pictures.push_back({ReadNumber(*frame), Checksum(*frame),
                                static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream.time_base),
                                frame->key_frame != 0, frame->width, frame->height, MetadataOf(*frame)});
            if (inspect) inspect(*frame);
        }
    };
    const OwnedPacket packet(Allocated(av_packet_alloc()));
    for (; av_read_frame(opened, packet.get()) == 0; av_packet_unref(packet.get())) {
        if (packet->stream_index == index) decode(packet.get());
    }
    // A null packet drains the decoder, which may hold back pictures for reordering; without it
    // the last ones would be lost.
    decode(nullptr);
    return pictures;
}

}  // namespace ZEL::Test

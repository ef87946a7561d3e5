/// Makes and reads video clips with flight metadata. Written against FFmpeg and zlib alone, so that it is a second
/// opinion on the engine's own reading and writing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <zel/metadata.h>

#include "platform/ffmpeg.h"

namespace ZEL::Test {

constexpr std::array<uint8_t, 16> kMetadataUuid = {0x7c, 0x1e, 0x5a, 0x62, 0x9d, 0x43, 0x4b, 0x08,
                                                   0xa6, 0xf1, 0x3b, 0xe2, 0xd4, 0x90, 0x5c, 0x77};

/// One picture's metadata: type 2 when it has the full record, else type 1.
struct Metadata {
    ExternalUseParameter external{.layout = 3};
    FramePosRecord position{};
    std::shared_ptr<MetaDataBasicRecord> basic;

    int Type() const { return basic ? 2 : 1; }
    /// The records as a host receives them.
    std::vector<uint8_t> Plain() const;
    /// The bytes that follow the UUID in the SEI message.
    std::vector<uint8_t> Wire() const;

    static std::optional<Metadata> FromPlain(std::span<const uint8_t> records);
    static std::optional<Metadata> FromWire(std::span<const uint8_t> bytes);
};

/// Type 1 metadata with the flight display hidden and the picture's number in `flight_time`.
Metadata NumberedMetadata(int number);

/// A complete SEI unit, with its start code, that carries these bytes behind the flight metadata's UUID.
std::vector<uint8_t> SeiUnit(std::span<const uint8_t> wire, AVCodecID codec);

/// Paints a picture in `AV_PIX_FMT_YUV420P`.
using Painter = std::function<void(AVFrame& picture, int number)>;

/// A moving gradient, with the number as `kNumberBits` black or white columns (lowest bit left) across the bottom
/// eighth of the picture.
void PaintNumbered(AVFrame& picture, int number);
/// Only those columns, over what is there.
void PaintNumber(AVFrame& picture, int number);
constexpr int kNumberBits = 16;

/// Reads that number back at any scale. `brightness(x, y)` gives 0 to 255 for a point of a picture of this size.
int ReadNumber(int width, int height, const std::function<int(int x, int y)>& brightness);
/// The same from the luma plane of a decoded picture.
int ReadNumber(const AVFrame& picture);

Painter PaintSolid(uint8_t y, uint8_t u = 128, uint8_t v = 128);

struct ClipOptions {
    /// Or `AV_CODEC_ID_HEVC`, or another that FFmpeg encodes by itself, without metadata or slices.
    AVCodecID codec = AV_CODEC_ID_H264;
    int width = 320;
    int height = 180;
    int frames = 50;
    AVRational frame_rate{25, 1};
    int gop = 10;  ///< Pictures from one key frame to the next.
    int b_frames = 0;
    int slices = 1;        ///< Of each picture, as an encoder that hands each slice on as soon as it is done.
    int64_t bit_rate = 0;  ///< 0 for constant quality.
    /// AAC sound of this length: silence, with a beep of 100 ms at every whole second.
    double sound_seconds = 0;
    bool sound_first = false;  ///< Makes the sound stream 0.
    Painter paint = PaintNumbered;
    /// Called with each picture's number in display order. Empty, or an empty result, means no metadata.
    std::function<std::optional<Metadata>(int number)> metadata = NumberedMetadata;
};

/// Writes a clip in the container that the name's ending stands for, and returns the name. Throws on failure.
std::string MakeClip(const std::string& path, const ClipOptions& options = {});

/// Copies the video of a clip from its picture `first` on, as a stream that is joined in mid-flight begins, into a
/// file of the kind that the name's ending stands for, and returns the name. Throws on failure.
std::string CutClip(const std::string& clip, int first, const std::string& path);

struct ClipPicture {
    int number = 0;         ///< As `ReadNumber` sees it.
    uint32_t checksum = 0;  ///< Of the decoded pixels.
    double seconds = 0;     ///< Presentation time.
    bool key = false;
    int width = 0;
    int height = 0;
    std::optional<Metadata> metadata;
};

/// Decodes the video of a file, in display order; empty when it cannot be opened. `inspect` sees every picture.
std::vector<ClipPicture> ReadClip(const std::string& path, const std::function<void(const AVFrame&)>& inspect = {});

/// The numbers in the `NumberedMetadata` of a file's video packets as they were written, in the file's order, also of
/// those that cannot be decoded there for want of an earlier picture; -1 for a packet without. Empty when the file
/// cannot be opened.
std::vector<int> ReadPacketNumbers(const std::string& path);

/// The NAL units of each of a file's video packets as they were written, each without its start code and the zero
/// bytes after it. Empty when the file cannot be opened.
std::vector<std::vector<std::vector<uint8_t>>> ReadPacketUnits(const std::string& path);

/// One column of what `ReadClip` gives, for comparing: `Column(pictures, &ClipPicture::checksum)`.
template <typename Field>
std::vector<Field> Column(const std::vector<ClipPicture>& pictures, Field ClipPicture::*field) {
    std::vector<Field> column;
    for (const auto& picture : pictures) column.push_back(picture.*field);
    return column;
}

/// The numbers from `first` up to, but without, `end`.
std::vector<int> Numbers(int first, int end);

}  // namespace ZEL::Test

/*
 * Keeps at most one picture waiting while a thread, started by the first `save`, converts each
 * picture it takes to four bytes per pixel, swaps blue and red and writes a JPEG.
 */
#include "dirododiz/playback/zel_playback_snapshots.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/graphics/convert.h"
#include "platform/system/process.h"

namespace ZEL {
namespace {

constexpr int kJpegQuality = 95;
constexpr int kBytesPerPixel = 4;

// The name goes down to the second, so a later picture within the same second overwrites the
// earlier one.
std::string snapshotPath() {
    const std::tm now = Platform::LocalTime(std::time(nullptr));
    return Format("snapshot/%04d-%02d-%02d_%02d-%02d-%02d.jpg", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec);
}

void writeSnapshot(const AVFrame& frame) {
    Platform::Picture picture(Platform::PixelFormat::Bgra, frame.width, frame.height);
    const Platform::View pixels = picture.Overwrite();
    if (!Platform::Converter().Convert(frame, pixels)) return;
    // The JPEG writer takes red first.
    for (uint8_t* pixel = pixels.Row(0, 0); pixel != pixels.Row(0, pixels.height); pixel += kBytesPerPixel) {
        std::swap(pixel[0], pixel[2]);
    }
    // The writer takes no stride, so the rows must follow each other without gaps. It ignores the
    // fourth byte.
    stbi_write_jpg(snapshotPath().c_str(), pixels.width, pixels.height, kBytesPerPixel, pixels.data[0], kJpegQuality);
}

}  // namespace

void PlaybackSnapshots::save(Frame picture) {
    _Waiting.PushDroppingOldest(std::move(picture), 1);
    if (_SnapshotThread.Joinable()) return;
    _SnapshotThread = Thread("zel-play-jpeg", [this] {
        while (const auto frame = _Waiting.Pop()) writeSnapshot(*frame->Get());
    });
}

}  // namespace ZEL

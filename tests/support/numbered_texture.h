/// For tests of the engine's modules: it needs zelcommon.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/graphics/shared_picture.h"
#include "support/clip.h"
#include "zelcommon/zel_texture_attributes.h"

namespace ZEL::Test {

/// One shared texture that is drawn again and again, as a renderer does for an encoder.
struct NumberedTexture {
    static constexpr AVRational kTimeBase{1, 90000};
    static constexpr int64_t kFrameTime = 3600;

    /// Draws a number that `ReadNumber` sees, with noise above it when asked, and gives the picture that number's time
    /// at 25 frames a second. Pictures have `NumberedMetadata`, but for every fifth.
    const std::shared_ptr<TextureAttributes>& Draw(int number, bool noise = false) {
        texture->Access(record->acquire_key, record->release_key, {}, [&](Platform::Picture& picture) {
            const Platform::View view = picture.Overwrite();
            for (int y = 0; y < view.height; ++y) {
                for (int x = 0; x < view.width; ++x) {
                    const bool bit = (number >> (x * kNumberBits / view.width)) & 1;
                    seed = seed * 1664525 + 1013904223;
                    std::fill_n(view.Row(0, y) + 4 * x, 4, noise && y < view.height / 2 ? seed >> 24 : bit * 255);
                }
            }
        });
        record->pts = number * kFrameTime;
        record->data =
            HasMetadata(number) ? std::make_shared<std::vector<uint8_t>>(NumberedMetadata(number).Wire()) : nullptr;
        return record;
    }

    static bool HasMetadata(int number) { return number % 5 != 4; }
    /// Whether a picture that was read back has the metadata that it was drawn with.
    static bool HasOwnMetadata(const ClipPicture& picture) {
        if (!HasMetadata(picture.number)) return !picture.metadata;
        return picture.metadata && picture.metadata->Plain() == NumberedMetadata(picture.number).Plain();
    }

    std::shared_ptr<Platform::SharedPicture> texture =
        Platform::SharedPicture::Create(Platform::PixelFormat::Bgra, 320, 180);
    std::shared_ptr<TextureAttributes> record = TextureAttributes::Create(0);
    uint32_t seed = 1;
};

}  // namespace ZEL::Test

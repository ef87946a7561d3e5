#include "platform/graphics/picture.h"

#include <cstring>

#include <gmock/gmock.h>

#include "platform/graphics/convert.h"
#include "platform/graphics/shared_picture.h"

namespace ZEL::Platform {
namespace {

using namespace std::chrono_literals;

constexpr std::array<uint8_t, 4> kOrange{40, 120, 220, 255};

Picture Orange(int width, int height) {
    Picture picture(PixelFormat::Bgra, width, height);
    const View view = picture.Overwrite();
    for (int i = 0; i < width * height; ++i) std::memcpy(view.data[0] + 4 * i, kOrange.data(), 4);
    return picture;
}

void ExpectOrangeCorner(const Picture& picture) {
    const uint8_t* corner = picture.Read().Row(0, picture.Height() - 1) + 4 * (picture.Width() - 1);
    for (int channel = 0; channel < 4; ++channel) EXPECT_NEAR(corner[channel], kOrange[channel], 4);
}

TEST(Picture, CopiesShareTheirPixelsUntilOneIsWritten) {
    Picture original = Orange(4, 4);
    Picture copy = original;
    EXPECT_EQ(copy.Read().data[0], original.Read().data[0]);

    copy.Write().data[0][0] = 1;
    EXPECT_EQ(original.Read().data[0][0], kOrange[0]);
    ExpectOrangeCorner(copy);

    const uint8_t* unshared = original.Read().data[0];
    EXPECT_EQ(original.Write().data[0], unshared);
}

TEST(Converter, KeepsTheColourThroughEveryPairOfFormatsAtOddSizes) {
    constexpr PixelFormat kFormats[] = {PixelFormat::Bgra, PixelFormat::Nv12, PixelFormat::Nv21, PixelFormat::I420};
    Converter converter;
    for (const PixelFormat from : kFormats) {
        for (const PixelFormat to : kFormats) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(from) << " to " << static_cast<int>(to));
            Picture first(from, 33, 17), second(to, 51, 9), result(PixelFormat::Bgra, 51, 9);
            converter.Convert(Orange(33, 17).Read(), first.Overwrite());
            converter.Convert(first.Read(), second.Overwrite());
            converter.Convert(second.Read(), result.Overwrite());
            ExpectOrangeCorner(result);
        }
    }
}

TEST(Converter, BringsFullRangeFramesIntoLimitedRangeAndRefusesWhatItCannotRead) {
    const OwnedFrame white(av_frame_alloc());
    white->format = AV_PIX_FMT_YUVJ422P;
    white->width = white->height = 32;
    ASSERT_EQ(av_frame_get_buffer(white.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane)
        std::memset(white->data[plane], plane ? 128 : 255, 32 * white->linesize[plane]);

    Converter converter;
    Picture target(PixelFormat::Nv12, 16, 16);
    ASSERT_TRUE(converter.Convert(*white, target.Overwrite()));
    EXPECT_EQ(target.Read().Row(0, 15)[15], 235);

    white->format = AV_PIX_FMT_VAAPI;
    EXPECT_FALSE(converter.Convert(*white, target.Overwrite()));
}

TEST(SharedPicture, OpensOnlyToTheKeyThatItWasReleasedWith) {
    auto writer = SharedPicture::Create(PixelFormat::Bgra, 4, 4);
    auto reader = SharedPicture::Open(writer->Handle());
    uint64_t acquire = 0, release = 1;
    ASSERT_TRUE(writer->Access(acquire, release, 0ms, [](Picture& picture) { picture = Orange(4, 4); }));
    EXPECT_EQ(std::pair(acquire, release), std::pair(1UL, 0UL));

    uint64_t stale_acquire = 0, stale_release = 1;
    EXPECT_FALSE(reader->Access(stale_acquire, stale_release, 1ms, [](Picture&) { FAIL(); }));
    EXPECT_THROW(reader->Access(acquire, release, 0ms, [](Picture&) { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_TRUE(reader->Access(acquire, release, 0ms, ExpectOrangeCorner));

    const uint64_t handle = writer->Handle();
    writer = reader = nullptr;
    EXPECT_EQ(SharedPicture::Open(handle), nullptr);
}

}  // namespace
}  // namespace ZEL::Platform

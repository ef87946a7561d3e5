/*
 * Checks how pictures hold, convert and share their pixels. Copies share memory until one is
 * written, and a new canvas takes up no pages until then. The converter tests send one plain
 * colour through the formats and look at the last corner, where a wrong size or stride shows
 * first. The shared picture test passes one picture between two holders by means of keys, and its
 * steps depend on each other's order.
 */
#include "platform/graphics/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/graphics/convert.h"
#include "platform/graphics/shared_picture.h"

namespace ZEL::Platform {
namespace {

using namespace std::chrono_literals;

constexpr std::array<uint8_t, 4> kOrange{40, 120, 220, 255};

Picture Orange(int width, int height) {
    Picture picture(PixelFormat::Bgra, width, height);
    const View view = picture.Overwrite();
    // Fills the picture as one run of pixels, which relies on BGRA rows following each other
    // without padding.
    for (int i = 0; i < width * height; ++i) std::memcpy(view.data[0] + 4 * i, kOrange.data(), 4);
    return picture;
}

void ExpectOrangeCorner(const Picture& picture) {
    // The last pixel of the last row, found with four bytes per pixel, so only a BGRA picture
    // fits. The tolerance of 4 allows for rounding on the way through YUV.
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

    // The copy has its own pixels by now, so the original is the sole owner and Write must not
    // move it.
    const uint8_t* unshared = original.Read().data[0];
    EXPECT_EQ(original.Write().data[0], unshared);
}

/// How many of the picture's pages are in memory.
size_t ResidentPages(const Picture& picture) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // mincore accepts only a start on a page boundary, so the address is rounded down. The page
    // size is a power of two, which makes the mask work.
    const auto begin = reinterpret_cast<uintptr_t>(picture.Read().data[0]) & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(picture.Read().Row(0, picture.Height()));
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()), 0);
    return std::count_if(resident.begin(), resident.end(), [](unsigned char flags) { return flags & 1; });
}

bool IsBlack(const Picture& picture) {
    const ConstView view = picture.Read();
    return std::all_of(view.data[0], view.Row(0, view.height), [](uint8_t byte) { return byte == 0; });
}

// A pool of canvases kept for an encoder that may never come must not cost the memory of its pictures.
TEST(Picture, ABlackCanvasTakesNoMemoryUntilItIsWritten) {
    // A size of their own, so that no buffer given back by another test is reused.
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1079;
    Picture canvas(PixelFormat::Bgra, kWidth, kHeight);
#ifndef __SANITIZE_ADDRESS__
    // Counted before IsBlack reads the pixels, since reading can bring pages into memory.
    EXPECT_EQ(ResidentPages(canvas), 0U);
#endif
    EXPECT_TRUE(IsBlack(canvas));

    std::memset(canvas.Overwrite().data[0], 1, size_t{4} * kWidth * kHeight);
    // The picture has 4 * 1920 * 1079 = 8286720 bytes, about 2023 pages of 4 KiB. With larger
    // pages the count would stay below this limit.
    EXPECT_GT(ResidentPages(canvas), 2000U);
    // Stays alive while the canvas gives back its buffer full of ones, so the next picture of this
    // size may receive that buffer and must still be black.
    const Picture keeps_the_spares(PixelFormat::Bgra, kWidth, kHeight);
    canvas = {};
    EXPECT_TRUE(IsBlack(Picture(PixelFormat::Bgra, kWidth, kHeight)));
}

TEST(Converter, KeepsTheColourThroughEveryPairOfFormatsAtOddSizes) {
    constexpr PixelFormat kFormats[] = {PixelFormat::Bgra, PixelFormat::Nv12, PixelFormat::Nv21, PixelFormat::I420};
    Converter converter;
    for (const PixelFormat from : kFormats) {
        for (const PixelFormat to : kFormats) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(from) << " to " << static_cast<int>(to));
            // The second size is wider and lower than the first, so one conversion stretches and
            // shrinks at once. One converter serves all pairs and has to adapt to each change.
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
    // Format and size must be set before this call, which derives the planes from them.
    ASSERT_EQ(av_frame_get_buffer(white.get(), 0), 0);
    // 4:2:2 halves the chroma in width only, so all three planes have 32 rows. Full white, 255,
    // must arrive as 235, the limited range's white.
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
    // A successful access swaps the two keys for the caller, so the same variables fit the next
    // turn: acquire with 1, release with 0.
    EXPECT_EQ(std::pair(acquire, release), std::pair(1UL, 0UL));

    uint64_t stale_acquire = 0, stale_release = 1;
    EXPECT_FALSE(reader->Access(stale_acquire, stale_release, 1ms, [](Picture&) { FAIL(); }));
    // The exception must pass through and leave both the picture and the keys as they were, or the
    // next access with key 1 would fail.
    EXPECT_THROW(reader->Access(acquire, release, 0ms, [](Picture&) { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_TRUE(reader->Access(acquire, release, 0ms, ExpectOrangeCorner));

    // The number is saved while the writer exists. It doesn't keep the picture alive, so opening
    // it fails once both holders are gone.
    const uint64_t handle = writer->Handle();
    writer = reader = nullptr;
    EXPECT_EQ(SharedPicture::Open(handle), nullptr);
}

}  // namespace
}  // namespace ZEL::Platform

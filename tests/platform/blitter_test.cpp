/*
 * Checks that the blitter gives the same pixels whichever way it converts a YUV picture.
 * PartToConvert is tested alone for the region it picks. The placement test compares a direct draw
 * with a two-step one, where Converted first turns the whole picture into BGRA and a second blit
 * places the result. The last test compares a large picture with the output of a plain Converter.
 * FirstDifference compares pixels exactly, with no tolerance for rounding.
 */
#include "platform/graphics/blitter.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/graphics/convert.h"

namespace ZEL::Platform {
namespace {

using enum PixelFormat;

// Both sides are odd, so the chroma planes must round up, to 19 by 12 samples.
constexpr Size kPicture{37, 23};
constexpr Size kTarget{64, 48};

/// Luma and chroma that change from every sample to the next, so that a chroma sample taken from the wrong place shows.
Picture Pattern(PixelFormat format, unsigned seed, Size size = kPicture) {
    Picture picture(format, size.width, size.height);
    const View view = picture.Overwrite();
    // The values stay within 16 to 235. A step to the right changes a sample by 69 modulo 220 and
    // a step down by 57, so neighbours differ. With seed 1 the first luma sample is 37 + 16 = 53
    // and the next is 122.
    const auto fill = [&](int plane, int width, int height) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                view.Row(plane, y)[x] = (x * 97 + y * 61 + plane * 29 + seed) * 37 % 220 + 16;
        }
    };
    const int chroma_width = (size.width + 1) / 2, chroma_height = (size.height + 1) / 2;
    fill(0, size.width, size.height);
    // The NV formats keep both chroma samples side by side in one plane, so its rows hold twice as
    // many bytes. I420 has a third plane instead.
    fill(1, format == I420 ? chroma_width : 2 * chroma_width, chroma_height);
    if (format == I420) fill(2, chroma_width, chroma_height);
    return picture;
}

/// All of `picture` in BGRA, as a blit with this filter and gain converts it.
Picture Converted(const Picture& picture, const Blit& blit) {
    // The surface has the fixed size kPicture, so a picture of another size would not be drawn one
    // to one.
    Surface whole(Bgra, kPicture);
    const Rect bounds = whole.Bounds();
    Blitter().Draw(picture,
                   {.placement = {bounds, ToRectF(bounds)}, .clip = bounds, .filter = blit.filter, .gain = blit.gain},
                   whole);
    return whole.Read();
}

/// The first pixel at which two pictures of one size differ.
std::optional<Point> FirstDifference(const Picture& a, const Picture& b) {
    // Goes row by row from the top and takes the size from the first picture, so the second must
    // be at least as large.
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (PixelRow(a.Read(), y)[x] != PixelRow(b.Read(), y)[x]) return Point{x, y};
        }
    }
    return std::nullopt;
}

// The start moves out by two and then down to an even number, while the end moves out by two and
// is only cut at the edge. For x = 401 and width 10, the start is 399, then 398, and the end is
// 413, so the width is 15.
TEST(PartToConvert, ReachesTwoPixelsBeyondTheSourceFromEvenPlacesAndStopsAtThePicturesEdges) {
    struct Case {
        const char* name;
        Rect source;
        Size picture;
        Rect part;
    };
    const Case cases[] = {
        {"whole", {0, 0, 1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
        {"zoomed into the middle", {400, 225, 1120, 630}, {1920, 1080}, {398, 222, 1124, 635}},
        {"from odd places", {401, 3, 10, 10}, {1920, 1080}, {398, 0, 15, 15}},
        {"at the first edges", {1, 1, 2, 2}, {1920, 1080}, {0, 0, 5, 5}},
        {"at the last edges", {1900, 1070, 20, 10}, {1920, 1080}, {1898, 1068, 22, 12}},
        {"one pixel of an odd picture", {5, 5, 1, 1}, {7, 7}, {2, 2, 5, 5}},
        {"one column", {36, 0, 1, 23}, {37, 23}, {34, 0, 3, 23}},
    };
    for (const Case& c : cases) EXPECT_EQ(PartToConvert(c.source, c.picture), c.part) << c.name;
}

TEST(Blitter, DrawsAYuvPictureAsItsWholeConversionThroughAnyPlacement) {
    struct Case {
        const char* name;
        Placement placement;
        Filter filter = Filter::Linear;
        Gain gain;
        Rect clip{0, 0, kTarget.width, kTarget.height};
    };
    constexpr double kTurn = std::numbers::pi / 7;
    const Case cases[] = {
        {"zoomed into the middle", {{9, 7, 15, 9}, {0, 0, 64, 48}}},
        {"zoomed from odd places", {{11, 5, 14, 11}, {3, 1, 57, 44}}},
        {"zoomed the nearest way", {{11, 5, 14, 11}, {3, 1, 57, 44}}, Filter::Nearest},
        {"zoomed into the last corner", {{26, 14, 11, 9}, {0, 0, 60, 45}}},
        {"zoomed into the first corner", {{0, 0, 9, 5}, {0, 0, 60, 45}}},
        {"one pixel", {{18, 11, 1, 1}, {10, 10, 20, 20}}},
        {"one row, shrunk", {{1, 16, 35, 1}, {2, 30, 20, 3}}},
        {"a part, shrunk", {{3, 2, 30, 19}, {1, 1, 12, 8}}},
        {"a part, brightened", {{7, 3, 21, 13}, {0, 0, 64, 48}}, Filter::Linear, {300, 400, 200, 255}},
        {"a part, clipped", {{7, 3, 21, 13}, {-20, -10, 100, 70}}, Filter::Linear, {}, {5, 7, 40, 30}},
        {"a part, turned", {{5, 4, 25, 15}, {2, 2, 60, 44}, kTurn, {30, 22}}},
        {"a part, turned the nearest way", {{5, 4, 25, 15}, {2, 2, 60, 44}, kTurn, {30, 22}}, Filter::Nearest},
        {"a part, turned about its corner", {{13, 9, 16, 12}, {20, 10, 40, 30}, -kTurn, {0, 0}}},
        {"a part, mirrored", {{5, 3, 20, 15}, {0, 0, 60, 45}, 0, {}, true}},
        {"a part, flipped", {{5, 3, 20, 15}, {0, 0, 60, 45}, 0, {}, false, true}},
        {"a part, mirrored, flipped and turned", {{5, 3, 20, 15}, {4, 4, 56, 40}, kTurn, {28, 20}, true, true}},
        {"whole, turned", {{0, 0, 37, 23}, {0, 0, 64, 48}, 2 * kTurn, {32, 24}}},
    };
    for (const PixelFormat format : {I420, Nv12, Nv21}) {
        const Picture picture = Pattern(format, 1), other = Pattern(format, 2);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", format " << static_cast<int>(format));
            const Blit blit{.placement = c.placement, .clip = c.clip, .filter = c.filter, .gain = c.gain};
            Blit unconverted = blit;
            // Converted has already applied the gain, so it is cleared here, or it would count
            // twice in the expected picture.
            unconverted.gain = {};
            Surface expected(Bgra, kTarget), drawn(Bgra, kTarget);
            // A separate Blitter draws the expected picture, so it shares nothing with the one
            // under test.
            Blitter().Draw(Converted(picture, blit), unconverted, expected);

            // What the blitter keeps of another picture must not show through.
            Blitter blitter;
            Surface scrap(Bgra, kTarget);
            // The other picture has the same size and format and differs only in its seed, so
            // pixels kept under those properties alone would be found out.
            blitter.Draw(other, {.placement = {{0, 0, 37, 23}, {0, 0, 64, 48}, kTurn}, .clip = scrap.Bounds()}, scrap);
            blitter.Draw(picture, blit, drawn);

            const auto difference = FirstDifference(drawn.Read(), expected.Read());
            // The message is evaluated only when the check fails, and then there is a difference
            // to dereference.
            EXPECT_FALSE(difference) << "at " << difference->x << ", " << difference->y;
        }
    }
}

// A large picture is converted on several threads, band by band, and must come out as one converter makes it.
TEST(Blitter, ConvertsALargePictureInPlaceAsAConverterDoes) {
    constexpr Size kLarge{1920, 1080};
    for (const PixelFormat format : {I420, Nv12}) {
        // The second gain makes the order matter: the expected picture is converted first and
        // modulated row by row afterwards, and the blitter must match that to the last bit.
        for (const Gain gain : {Gain{}, Gain{300, 400, 200, 255}}) {
            SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << ", gain " << gain.red);
            const Picture picture = Pattern(format, 3, kLarge);
            Picture expected(Bgra, kLarge.width, kLarge.height);
            const View pixels = expected.Overwrite();
            Converter().Convert(picture.Read(), pixels);
            for (int y = 0; y < kLarge.height; ++y) ModulateRow(PixelRow(pixels, y), kLarge.width, gain);

            // Again and again, as the crew that helps with it is awake or not.
            Blitter blitter;
            // The blitter and the surface outlive all three draws, so what the first draw sets up
            // is used again by the next two.
            Surface drawn(Bgra, kLarge);
            const Rect bounds = drawn.Bounds();
            for (int time = 0; time < 3; ++time) {
                blitter.Draw(
                    picture,
                    {.placement = {bounds, ToRectF(bounds)}, .clip = bounds, .filter = Filter::Nearest, .gain = gain},
                    drawn);
                // Compared after each draw, so a band that comes out wrong only once is still
                // noticed.
                const auto difference = FirstDifference(drawn.Read(), expected);
                EXPECT_FALSE(difference) << "at " << difference->x << ", " << difference->y;
            }
        }
    }
}

}  // namespace
}  // namespace ZEL::Platform

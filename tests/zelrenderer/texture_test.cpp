/*
 * Checks textures from creation to saving: which parameters are refused, how bytes reach each
 * plane, and how pictures pass between textures, renderers and a decoder. Input bytes mostly come
 * from Counting, so a value found by Plane tells from which offset it was taken. Sharing is
 * steered by an acquire and a release key, which swap after each successful step, so the same two
 * variables carry the turn from writer to reader and back.
 */
#include <climits>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "fixture.h"
#include "platform/graphics/shared_picture.h"

namespace ZEL::Render {
namespace {

using namespace std::chrono_literals;
using Texture = OffScreen;
using Bytes = std::vector<uint8_t>;

/// Exactly as large as asked, so that the address sanitizer sees any read beyond it.
Bytes Counting(size_t size, uint8_t first = 0) {
    Bytes bytes(size);
    // Values wrap to 0 after 255, so offsets are unique only within 256 bytes.
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

Bytes Plane(VTexture& texture, int plane) {
    const auto picture = texture.GetTexture();
    const auto view = picture.Read();
    // Copies whole rows, up to the start of the row after the last. Chroma has half the rows,
    // rounded up: 5 rows of luma have 3 of chroma.
    return {view.data[plane], view.Row(plane, plane == 0 ? view.height : (view.height + 1) / 2)};
}

TEST_F(Texture, CreationRefusesWhatCannotBe) {
    using enum VTextureAccess;
    // The sizes and enum values lie just outside what is accepted: 16385 is one over the limit,
    // and 7 and 5 are forced into their enums. SHARED fails as there is no shared resource to
    // open.
    const std::tuple<VTexture::InitParameter, ErrorCode, const char*> cases[] = {
        {{PixelFormat::BGRA, STATIC, 0, 10}, ErrorCode::InvalidParamError, "Texture dimensions can't be 0"},
        {{PixelFormat::BGRA, STATIC, 10, 16385}, ErrorCode::Unsupported, "are limited to 16384x16384"},
        {{PixelFormat{7}, STATIC, 2, 2}, ErrorCode::Unsupported, ", An unsupported SDL pixel format (7) was specified"},
        {{PixelFormat::BGRA, VTextureAccess{5}, 2, 2}, ErrorCode::Unknown, "CreateTexture2D"},
        {{PixelFormat::BGRA, SHARED, 2, 2}, ErrorCode::Unknown, "OpenSharedResource"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { VTexture::CreateInstance(renderer, std::get<0>(c)); }, Fails(std::get<1>(c), std::get<2>(c)));
    }
    EXPECT_THAT([&] { VTexture::CreateInstance(renderer, uint64_t{0}); }, Fails(ErrorCode::Unknown, "OpenShared"));
    EXPECT_THAT([] { VTexture::CreateInstance(nullptr, {}); }, Fails(ErrorCode::RendererNotMatch, ""));
}

TEST_F(Texture, RectanglesOutsideItAreRefused) {
    const Bytes bytes(4096);
    const uint8_t* p = bytes.data();
    const auto refused = Fails(ErrorCode::InvalidParamError, "outside");
    const auto packed = MakeTexture(PixelFormat::BGRA, {8, 8});
    const auto planar = MakeTexture(PixelFormat::IYUV, {8, 8});
    // On 8 by 8 these stick out to the left, right and bottom, have a negative width, or overflow
    // when x and width are added.
    for (const VRect rect : {VRect{-1, 0, 4, 4}, {5, 0, 4, 4}, {0, 5, 4, 4}, {4, 4, -2, 2}, {1, 1, INT_MAX, 1}}) {
        EXPECT_THAT([&] { planar->UpdateYUV(rect, p, 8, p, 4, p, 4); }, refused);
        for (const auto& texture : {packed, planar}) {
            EXPECT_THAT([&] { texture->Update(rect, p, 32); }, refused);
            EXPECT_THAT([&] { texture->Map(rect, false); }, refused);
        }
    }
    // An empty rectangle within the texture is no error.
    EXPECT_NO_THROW(packed->Update(VRect{0, 0, 0, 4}, p, 32));
}

TEST_F(Texture, OddSizesKeepTheirLastChroma) {
    const auto planar = MakeTexture(PixelFormat::YV12, {5, 5});
    // Chroma of a 5 by 5 picture is 3 by 3, 9 bytes a plane. The temporary buffers live until the
    // call returns, so passing their data() is valid.
    planar->UpdateYUV({}, Counting(25).data(), 5, Counting(9, 100).data(), 3, Counting(9, 200).data(), 3);
    EXPECT_EQ(Plane(*planar, 0), Counting(25));
    EXPECT_EQ(Plane(*planar, 1), Counting(9, 100));
    EXPECT_EQ(Plane(*planar, 2), Counting(9, 200));

    const auto nv12 = MakeTexture(PixelFormat::NV12, {5, 5});
    // The given pitch of 5 is for luma. A chroma row holds 3 pairs, so it takes 6 bytes, and 3
    // such rows make 18.
    nv12->Update({}, Counting(25 + 18).data(), 5);
    EXPECT_EQ(Plane(*nv12, 1), Counting(18, 25));
}

TEST_F(Texture, AMappedYuvRectangleTakesEachPlaneFromItsOwnPlace) {
    const auto texture = MakeTexture(PixelFormat::YV12, {5, 5});
    const auto mapping = texture->Map(VRect{2, 2, 3, 3}, false);
    ASSERT_EQ(mapping.pitch, 5);
    // The mapping points at row 2, column 2, which is 2 * 5 + 2 = 12 bytes into the buffer, so
    // this fills the buffer from its start: 25 bytes of luma, then two chroma planes of 9.
    std::memcpy(mapping.pixels - 12, Counting(25 + 9 + 9).data(), 25 + 9 + 9);
    texture->Unmap();
    // Only the mapped rectangle is taken over, from offsets 12 to 14, 17 to 19 and 22 to 24. The
    // rest keeps 16, and chroma 128, which is black.
    EXPECT_THAT(Plane(*texture, 0), testing::ElementsAreArray({16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 12,
                                                               13, 14, 16, 16, 17, 18, 19, 16, 16, 22, 23, 24}));
    // In YV12 the V plane comes first in the buffer, so plane 2 starts at 25. Its part of the
    // rectangle begins at row 1, column 1: 25 + 3 + 1 = 29. Plane 1 follows at 34 and begins with
    // 38.
    EXPECT_EQ(Plane(*texture, 2), (Bytes{128, 128, 128, 128, 29, 30, 128, 32, 33}));
    EXPECT_EQ(Plane(*texture, 1), (Bytes{128, 128, 128, 128, 38, 39, 128, 41, 42}));
}

TEST_F(Texture, PackedPixelsGoInAndOut) {
    const auto texture = MakeTexture(PixelFormat::BGRA, {2, 2});
    const Bytes rows = Counting(16);
    // A negative pitch starts at the last row and walks backwards, which turns the picture upside
    // down.
    texture->Update({}, rows.data() + 8, -8);
    EXPECT_EQ(Plane(*texture, 0), (Bytes{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}));

    std::memcpy(texture->Map({}, false).pixels, rows.data(), rows.size());
    // The refused second Map leaves the first in force, so one Unmap is enough.
    EXPECT_THAT([&] { texture->Map({}, true); }, Fails(ErrorCode::Unknown, "texture is already locked"));
    texture->Unmap();
    std::memset(texture->Map(VRect{1, 1, 1, 1}, false).pixels, 99, 4);
    texture->Unmap();

    // Mapping with true must hand back the present pixels: 8 to 11 from the first write and the
    // 99s from the second.
    const auto mapping = texture->Map(VRect{0, 1, 2, 1}, true);
    EXPECT_EQ(mapping.pitch, 8);
    EXPECT_EQ(Bytes(mapping.pixels, mapping.pixels + 8), (Bytes{8, 9, 10, 11, 99, 99, 99, 99}));
    texture->Unmap();
}

TEST_F(Texture, ADecodedPictureArrivesByTheKeysAndIsDefoggedAndBrightened) {
    const auto decoded = Platform::SharedPicture::Create(Platform::PixelFormat::Nv12, 64, 48);
    const auto texture = VTexture::CreateInstance(renderer, decoded->Handle());
    uint64_t acquire = 0, release = 1;
    const auto decode = [&](uint8_t luma) {
        return decoded->Access(acquire, release, 0ms, [&](Platform::Picture& picture) {
            std::memset(picture.Write().data[0], luma, 64 * 48);
        });
    };
    const auto drawn = [&](const std::optional<VRect>& source = {}) {
        renderer->RenderClear();
        renderer->RenderCopyEx(texture, source, {});
        return Pixels(canvas).At(63, 47);
    };

    ASSERT_TRUE(decode(126));
    uint64_t wrong_acquire = 0, wrong_release = 1;
    // The decoder released key 1, so waiting for 0 fails; the keys stay unswapped and nothing
    // arrives to be drawn.
    EXPECT_FALSE(texture->ProcessFromShared(wrong_acquire, wrong_release));
    EXPECT_EQ(wrong_acquire, 0U);
    EXPECT_EQ(drawn(), kBlack);

    ASSERT_TRUE(texture->ProcessFromShared(acquire, release));
    EXPECT_EQ(std::pair(acquire, release), std::pair(uint64_t{0}, uint64_t{1}));
    ASSERT_TRUE(decode(235));  // the decoder moves on, which must not show
    // Luma 126 in video range becomes (126 - 16) * 255 / 219 = 128. The white picture decoded
    // since then must not replace it until it is fetched.
    EXPECT_EQ(drawn(), (Rgb{128, 128, 128}));

    // The factors run blue, green, red, and 255 leaves a channel as it is. From 128 they give 64,
    // 192 and 256, the last capped at 255.
    texture->SetColorMod(128, 383, 510, 255);
    EXPECT_EQ(drawn(), (Rgb{255, 192, 64}));
    EXPECT_EQ(drawn(VRect{8, 8, 16, 16}), (Rgb{255, 192, 64}));
    texture->SetColorMod(255, 255, 255, 255);
    texture->Defog();
    EXPECT_EQ(drawn(), (Rgb{103, 103, 103}));

    // A drawn picture that is let go of leaves the decoder to write the next one into the same buffer.
    ASSERT_TRUE(texture->ProcessFromShared(acquire, release));
    const uint8_t* buffer = decoded->Unguarded().Read().data[0];
    texture->Discard();
    EXPECT_EQ(drawn(), kBlack);
    ASSERT_TRUE(decode(16));
    EXPECT_EQ(decoded->Unguarded().Read().data[0], buffer);
}

TEST_F(Texture, DefoggingStretchesEveryLevelOfAnyBgraPictureAndNothingElse) {
    const auto ramp = [](int x, int) { return Rgb{x % 256, 255 - x % 256, 0}; };
    // Levels up to 45 become 0 and those from 249 on become 255; 128 gives 82.1 / 0.7954545 = 103,
    // the grey seen in the test above.
    const auto stretched = [](int level) { return std::clamp<int>(std::lround((level - 45.9) / 0.7954545), 0, 255); };
    const auto texture = MakePainted(renderer, {2304, 1}, ramp, 7);
    texture->Defog();
    const Image image = Pixels(texture);
    // The last 256 columns hold one full ramp, rising in red and falling in green, so each level
    // is tested twice. The alpha of 7 has to become 255.
    for (int x = 2048; x < image.width; ++x) {
        ASSERT_TRUE(image.At(x, 0).Near({stretched(x % 256), stretched(255 - x % 256), 0}, 1)) << x;
        ASSERT_EQ(image.AlphaAt(x, 0), 255);
    }

    const auto other = MakePainted(renderer, {2, 2}, Plain({128, 128, 128}), 255, PixelFormat::BGRX);
    other->Defog();
    EXPECT_EQ(Pixels(other).At(0, 0), (Rgb{128, 128, 128}));
}

TEST_F(Texture, CopiesShareTheirPixelsButNeverTheirChanges) {
    const auto source = MakePainted(renderer, {64, 48}, Plain(kRed));
    const auto output = MakeTexture(PixelFormat::BGRA, {64, 48}, VTextureAccess::TARGET_SHARED);
    const auto larger = MakeTexture(PixelFormat::BGRA, {70, 50});
    const auto reader = VTexture::CreateInstance(VRenderer::CreateInstance(0, 0), output->GetSharedHandle());
    uint64_t acquire = 0, release = 1;
    renderer->RenderCopyEx(source, {}, {});
    canvas->CopyTo(output);
    canvas->CopyTo(larger);
    ASSERT_TRUE(output->CopyToShared(acquire, release) && reader->CopyFromShared(acquire, release));
    // The same address after four hops, from source to canvas to output to the other renderer,
    // proves that no pixels were copied.
    EXPECT_EQ(reader->GetTexture().Read().data[0], source->GetTexture().Read().data[0]);
    EXPECT_FALSE(canvas->CopyToShared(acquire, release));

    renderer->RenderCopyEx(MakePainted(renderer, {1, 1}, Plain(kBlue)), {}, VRect{0, 0, 8, 8});
    Paint(*output, Plain(kGreen));
    // From here on each holder must keep its own picture: the canvas differs from red only where
    // blue was drawn, and source and reader not at all.
    EXPECT_EQ(Pixels(canvas).InkBounds(kRed), (VRect{0, 0, 8, 8}));
    EXPECT_EQ(Pixels(source).InkBounds(kRed), VRect{});
    EXPECT_EQ(Pixels(reader).InkBounds(kRed), VRect{});
    // A copy into a larger texture is not stretched; it fills the top left corner.
    EXPECT_EQ(Pixels(larger).InkBounds(), (VRect{0, 0, 64, 48}));

    renderer->RenderCopyEx(canvas, VRect{0, 0, 16, 16}, VRect{4, 4, 16, 16});  // onto itself
    // The blue square moves from 0..8 to 4..12. If the copy read pixels it had just written, blue
    // would spread beyond 12.
    EXPECT_EQ(Pixels(canvas).InkBounds(kRed), (VRect{0, 0, 12, 12}));
}

TEST_F(Texture, ASnapshotIsAJpegThatIgnoresAlpha) {
    constexpr Rgb kOrange{240, 130, 20};
    // Alpha is 0 throughout, so a snapshot that applied it would lose these colours.
    Paint(
        *canvas, [&](int x, int) { return x < 32 ? kOrange : kBlue; }, 0);
    std::filesystem::create_directory("快照");
    canvas->SaveToFile("快照/图片.jpg");
    EXPECT_THAT(Shell("ffprobe -v error -show_entries stream=codec_name 快照/图片.jpg"), testing::HasSubstr("mjpeg"));
    const Image image = Image::Load("快照/图片.jpg");
    EXPECT_EQ((VSize{image.width, image.height}), canvas->GetSize());
    // Both points lie far from the border at x = 32, where JPEG blurs the colours.
    EXPECT_TRUE(image.At(8, 40).Near(kOrange, 5) && image.At(56, 8).Near(kBlue, 5));

    EXPECT_THAT([&] { canvas->SaveToFile("missing/a.jpg"); }, Fails(ErrorCode::Unknown, "InitializeFromFilename"));
    // This device opens normally but refuses written data as if the disk were full, so the error
    // comes at a later step than for the missing directory.
    EXPECT_THAT([&] { canvas->SaveToFile("/dev/full"); }, Fails(ErrorCode::Unknown, "Commit"));
}

}  // namespace
}  // namespace ZEL::Render

/// What a copy puts into a real window, against values worked out here from first principles.
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "fixture.h"

namespace ZEL::Render {
namespace {

using Copy = OnScreen;

constexpr Rgb kBackground{10, 20, 30};

/// Red, green; blue, white.
Rgb Quadrants(int x, int y) {
    return y < 10 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kWhite);
}

Rgb Bt601(double y, double u, double v, double gain = 1) {
    const auto level = [&](double value) {
        return static_cast<int>(std::lround(std::clamp(value * gain, 0.0, 255.0)));
    };
    const double luma = 1.1644 * (y - 16);
    return {level(luma + 1.596 * (v - 128)), level(luma - 0.3918 * (u - 128) - 0.813 * (v - 128)),
            level(luma + 2.0172 * (u - 128))};
}

void Clear(VRenderer& renderer, Rgb colour, uint8_t alpha = 255) {
    renderer.SetDrawColor(colour.red, colour.green, colour.blue, alpha);
    renderer.RenderClear();
}

/// A buffer for `Update` with this luma, and one chroma throughout.
std::vector<uint8_t> YuvBuffer(PixelFormat format, std::vector<uint8_t> luma, uint8_t u, uint8_t v) {
    const bool v_first = format == PixelFormat::YV12 || format == PixelFormat::NV21;
    const bool planar = format == PixelFormat::YV12 || format == PixelFormat::IYUV;
    const size_t count = luma.size() / 2;
    for (size_t i = 0; i < count; ++i) luma.push_back((planar ? i < count / 2 : i % 2 == 0) == v_first ? v : u);
    return luma;
}

TEST_F(Copy, ConvertsEveryYuvFormatWithItsModulation) {
    std::vector<uint8_t> ramp(32 * 8);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = i;

    for (const auto format : {PixelFormat::YV12, PixelFormat::IYUV, PixelFormat::NV12, PixelFormat::NV21}) {
        const auto texture = VTexture::CreateInstance(renderer, {format, VTextureAccess::STREAMING, 32, 8});
        for (const auto& [u, v] : {std::pair{128, 128}, {0, 255}, {255, 0}, {90, 240}, {240, 110}}) {
            for (const int gain : {255, 100, 510}) {
                texture->Update({}, YuvBuffer(format, ramp, u, v).data(), 32);
                texture->SetColorMod(gain, gain, gain, gain);
                renderer->RenderCopyEx(texture, {}, VRect{3, 5, 32, 8});
                renderer->RenderCopyEx(texture, {}, VRect{50, 5, 32, 8}, 0, {}, kFlipHorizontal);
                const Image shown = Shown();
                for (int y = 0; y < 256; ++y) {
                    const auto expected = IsColour(Bt601(y, u, v, gain / 255.0));
                    ASSERT_THAT(shown.At(3 + y % 32, 5 + y / 32), expected) << int(format) << " " << y << " " << u;
                    ASSERT_THAT(shown.At(81 - y % 32, 5 + y / 32), expected) << int(format) << " " << y << " " << u;
                }
            }
        }
    }
}

TEST_F(Copy, InterpolatesChromaBetweenItsSamples) {
    const auto texture = VTexture::CreateInstance(renderer, {PixelFormat::IYUV, VTextureAccess::STREAMING, 4, 4});
    const std::vector<uint8_t> y(16, 126), u{88, 168, 88, 168}, v{88, 88, 168, 168};
    texture->UpdateYUV({}, y.data(), 4, u.data(), 2, v.data(), 2);
    renderer->RenderCopyEx(texture, {}, VRect{0, 0, 4, 4});
    const Image shown = Shown();
    constexpr int kSteps[] = {88, 108, 148, 168};
    for (int i = 0; i < 16; ++i) {
        EXPECT_THAT(shown.At(i % 4, i / 4), IsColour(Bt601(126, kSteps[i % 4], kSteps[i / 4])));
    }
}

TEST_F(Copy, FitsClipsFlipsAndTurns) {
    struct Case {
        const char* name;
        std::optional<VRect> source, destination;
        double angle;
        std::optional<VPoint> centre;
        int flip;
        VRect covered;
        std::array<Rgb, 4> corners;  // in reading order
    };
    constexpr VRect kPlace{30, 20, 60, 40};
    constexpr std::array kUpright{kRed, kGreen, kBlue, kWhite};
    constexpr std::array kUpsideDown{kWhite, kBlue, kGreen, kRed};
    constexpr std::array kClockwise{kBlue, kRed, kWhite, kGreen};
    const Case cases[] = {
        {"whole", {}, {}, 0, {}, 0, {0, 0, kWidth, kHeight}, kUpright},
        {"unscaled", {}, VRect{7, 9, 40, 20}, 0, {}, 0, {7, 9, 40, 20}, kUpright},
        {"shrunk", {}, VRect{1, 1, 13, 7}, 720, {}, 0, {1, 1, 13, 7}, kUpright},
        {"source cut", VRect{-10, -10, 20, 15}, kPlace, 0, {}, 0, kPlace, {kRed, kRed, kRed, kRed}},
        {"right half", VRect{22, 0, 99, 99}, kPlace, 0, {}, 0, kPlace, {kGreen, kGreen, kWhite, kWhite}},
        {"overhanging", {}, VRect{-45, 70, 60, 40}, 0, {}, 0, {0, 70, 15, 10}, {kGreen, kGreen, kGreen, kGreen}},
        {"mirrored", {}, kPlace, 0, {}, kFlipHorizontal, kPlace, {kGreen, kRed, kWhite, kBlue}},
        {"flipped", {}, kPlace, 0, {}, kFlipVertical, kPlace, {kBlue, kWhite, kRed, kGreen}},
        {"both flips", {}, kPlace, 0, {}, 3, kPlace, kUpsideDown},
        {"half turn", {}, kPlace, 180, {}, 0, kPlace, kUpsideDown},
        {"clockwise", {}, kPlace, 90, {}, 0, {40, 10, 40, 60}, kClockwise},
        {"anticlockwise", {}, kPlace, -450, {}, 0, {40, 10, 40, 60}, {kGreen, kWhite, kRed, kBlue}},
        {"mirrored, then turned", {}, kPlace, 90, {}, 1, {40, 10, 40, 60}, {kWhite, kGreen, kBlue, kRed}},
        {"about a corner", {}, VRect{50, 10, 60, 40}, 90, VPoint{0, 0}, 0, {10, 10, 40, 60}, kClockwise},
        {"turned into sight", {}, VRect{-60, -40, 60, 40}, 180, VPoint{60, 40}, 0, {0, 0, 60, 40}, kUpsideDown},
        {"source outside", VRect{40, 0, 5, 5}, {}, 0, {}, 0, {}},
        {"left of the viewport", {}, VRect{-60, 0, 60, 40}, 0, {}, 0, {}},
        {"far away", {}, VRect{INT_MAX, INT_MIN, INT_MAX, 9}, 33, {}, 0, {}},
        {"no width", {}, VRect{5, 5, 0, 9}, 33, {}, 0, {}},
        {"no angle", {}, kPlace, NAN, {}, 0, {}},
        {"endless angle", {}, kPlace, INFINITY, {}, 0, {}},
    };
    const auto texture = MakePainted(renderer, {40, 20}, Quadrants);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(*renderer, kBackground);
        renderer->RenderCopyEx(texture, c.source, c.destination, c.angle, c.centre, c.flip);
        const Image shown = Shown();
        const auto [x, y, w, h] = c.covered;
        EXPECT_EQ(shown.InkBounds(kBackground, 0), c.covered);
        if (c.covered.Empty()) continue;
        const std::array corners{shown.At(x, y), shown.At(x + w - 1, y), shown.At(x, y + h - 1),
                                 shown.At(x + w - 1, y + h - 1)};
        EXPECT_EQ(corners, c.corners);
    }
}

TEST_F(Copy, FiltersLinearlyAndASharedTextureNotAtAll) {
    // Linear in x and y, so that filtering has a known result anywhere, and steep enough to show a small shift.
    const auto slope = [](double x, double y) {
        return Rgb{static_cast<int>(std::lround(20 * x)), static_cast<int>(std::lround(30 * y)), 200};
    };
    const auto linear = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET_SHARED, 12, 8});
    Paint(*linear, slope);
    const auto nearest = VTexture::CreateInstance(renderer, linear->GetSharedHandle());
    uint64_t acquire = 0, release = 1;
    ASSERT_TRUE(linear->CopyToShared(acquire, release) && nearest->ProcessFromShared(acquire, release));

    for (const auto& texture : {linear, nearest}) {
        for (const double angle : {0.0, 0.5, 30.0, -100.0}) {
            Clear(*renderer, kBackground);
            renderer->RenderCopyEx(texture, {}, VRect{15, 12, 90, 56}, angle);
            const Image shown = Shown();
            const double sine = std::sin(angle * std::numbers::pi / 180),
                         cosine = std::cos(angle * std::numbers::pi / 180);
            for (int i = 0; i < kWidth * kHeight; ++i) {
                const double dx = i % kWidth + 0.5 - 60, dy = i / kWidth + 0.5 - 40;  // NOLINT(*-integer-division)
                const double u = (dx * cosine + dy * sine) / 7.5 + 6, v = (dy * cosine - dx * sine) / 7 + 4;
                if (std::abs(u - std::round(u)) < 1e-3 || std::abs(v - std::round(v)) < 1e-3) continue;
                const Rgb inside = texture == nearest
                                       ? slope(std::floor(u), std::floor(v))
                                       : slope(std::clamp(u - 0.5, 0.0, 11.0), std::clamp(v - 0.5, 0.0, 7.0));
                ASSERT_THAT(shown.At(i % kWidth, i / kWidth),
                            IsColour(u > 0 && u < 12 && v > 0 && v < 8 ? inside : kBackground))
                    << "pixel " << i << " at " << angle << (texture == nearest ? ", nearest" : ", linear");
            }
        }
    }
}

TEST(LargeCopy, IsTurnedWithoutASeam) {
    const auto renderer = VRenderer::CreateInstance(0, 0);
    const auto canvas = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, 601, 701});
    const auto pattern = [](int x, int y) { return Rgb{x % 256, y % 256, x * y % 251}; };
    renderer->SetRenderTarget(canvas);
    const auto texture = MakePainted(renderer, {701, 601}, pattern);
    for (const double angle : {10, 50, 90})
        renderer->RenderCopyEx(texture, {}, VRect{601, 0, 701, 601}, angle, VPoint{});
    const Image image = Image::Of(canvas->GetTexture().Read());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) ASSERT_EQ(image.At(x, y), pattern(y, 600 - x)) << x << ", " << y;
    }
}

TEST_F(Copy, BlendsAndModulates) {
    struct Case {
        PixelFormat format;
        BlendMode mode;
        std::array<uint16_t, 4> blue_green_red_alpha;
        Rgb colour;
        int alpha;
    };
    using enum PixelFormat;
    // (200, 100, 40) with alpha 102, which is 0.4, meets (100, 50, 250) with alpha 200.
    const Case cases[] = {
        {BGRA, BlendMode::None, {255, 255, 255, 255}, {200, 100, 40}, 102},
        {BGRX, BlendMode::None, {255, 255, 255, 255}, {200, 100, 40}, 255},
        {BGRA, BlendMode::None, {0, 128, 255, 128}, {200, 50, 0}, 51},
        {BGRA, BlendMode::None, {510, 510, 510, 510}, {255, 200, 80}, 204},
        {BGRA, BlendMode::None, {65535, 1, 0, 65535}, {0, 0, 255}, 255},
        {BGRA, BlendMode::Blend, {255, 255, 255, 255}, {140, 70, 166}, 222},
        {BGRX, BlendMode::Blend, {255, 255, 255, 51}, {120, 60, 208}, 211},
        {BGRA, BlendMode::Add, {255, 255, 255, 255}, {180, 90, 255}, 200},
        {BGRA, BlendMode::Modulate, {255, 255, 255, 255}, {78, 20, 39}, 200},
        {BGRA, BlendMode{0x02240223}, {255, 255, 255, 255}, {0, 0, 210}, 102},  // target - source; the lesser alpha
    };
    const auto canvas = VTexture::CreateInstance(renderer, {BGRA, VTextureAccess::TARGET, kWidth, kHeight});
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const auto texture = MakePainted(renderer, {kWidth, kHeight}, Plain({200, 100, 40}), 102, c.format);
        const auto [blue, green, red, alpha] = c.blue_green_red_alpha;
        texture->SetColorMod(blue, green, red, alpha);
        texture->SetBlendMode(c.mode);
        renderer->SetRenderTarget(canvas);
        Clear(*renderer, {100, 50, 250}, 200);
        renderer->RenderCopyEx(texture, {}, {});
        renderer->SetRenderTarget(nullptr);
        renderer->RenderCopyEx(canvas, {}, {});
        EXPECT_EQ(Shown().Count({0, 0, kWidth, kHeight}, c.colour, 1), kWidth * kHeight);
        EXPECT_NEAR(Image::Of(canvas->GetTexture().Read()).AlphaAt(9, 9), c.alpha, 1);
    }
    canvas->SetBlendMode(BlendMode{3});
    EXPECT_THAT([&] { renderer->RenderCopyEx(canvas, {}, {}); }, Fails(ErrorCode::Unknown, "CreateBlendState"));
}

TEST_F(Copy, IsScaledAndKeptInsideTheViewportWhichATargetDoesNotDisturb) {
    const auto texture = MakePainted(renderer, {4, 4}, Plain(kRed));
    renderer->SetScale(1.5, 1.5);
    renderer->SetViewport(VRect{1, 1, 3, 3});
    EXPECT_EQ(renderer->GetViewport(), (VRect{1, 1, 5, 5}));
    renderer->SetScale(2, 2);
    renderer->SetViewport(VRect{5, 10, 30, 20});

    auto canvas = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, 9, 7});
    renderer->SetRenderTarget(canvas);
    EXPECT_EQ(renderer->GetViewport(), (VRect{0, 0, 9, 7}));
    EXPECT_EQ(renderer->GetScale().x, 1);
    canvas.reset();  // which is as good as going back to the window

    Clear(*renderer, kBackground);
    renderer->RenderCopyEx(texture, {}, VRect{10, 5, 100, 10});
    EXPECT_EQ(Shown().InkBounds(kBackground, 0), (VRect{30, 30, 40, 20}));
}

TEST_F(Copy, RefusesWhatItCannotDrawWith) {
    const auto other = VRenderer::CreateInstance(0, 0);
    const auto foreign = VTexture::CreateInstance(other, {PixelFormat::BGRA, VTextureAccess::TARGET, 4, 4});
    const auto mismatch = Fails(ErrorCode::RendererNotMatch, "Texture was not created with this renderer");
    EXPECT_THAT([&] { renderer->SetRenderTarget(foreign); }, mismatch);
    EXPECT_THAT([&] { renderer->RenderCopyEx(foreign, {}, {}); }, mismatch);
    EXPECT_THAT([&] { renderer->RenderCopyEx(nullptr, {}, {}); }, mismatch);
    EXPECT_THAT(
        [&] {
            renderer->SetRenderTarget(MakePainted(renderer, {4, 4}, Plain(kRed)));
        },
        Fails(ErrorCode::Unsupported, "Texture not created with VTextureAccess::TARGET"));
    EXPECT_THAT([&] { renderer->SetDrawBlendMode(BlendMode{3}); },
                Fails(ErrorCode::Unsupported, "Unsupported blend mode"));
}

TEST(Rectangles, IntersectOnlyWhereTheyOverlap) {
    VRect rect{5, 5, 10, 10};
    EXPECT_TRUE(VRenderer::IntersectRect({0, 0, 10, 10}, rect, rect));
    EXPECT_EQ(rect, (VRect{5, 5, 5, 5}));
    EXPECT_FALSE(VRenderer::IntersectRect({3, 4, -1, 10}, {0, 0, 9, 9}, rect));
    EXPECT_EQ(rect, (VRect{5, 5, 0, 0}));
    EXPECT_FALSE(VRenderer::HasIntersection({0, 0, 10, 10}, {10, 0, 5, 5}));
    EXPECT_TRUE(VRenderer::HasIntersection({5, 5, INT_MAX, INT_MAX}, {0, 0, 6, 6}));
}

}  // namespace
}  // namespace ZEL::Render

/*
 * Draws shapes, bitmaps and text on an off-screen canvas and checks the pixels read back against
 * figures worked out by hand or against a second picture. Drawn is the common path: it clears the
 * canvas, opens a draw scope, runs the callback and reads the result, and Written sends text down
 * the same path with a format made for that one call. InkBounds, Count and Area then turn a
 * picture into numbers. The last two tests build their own renderers, because they are about
 * threads and about how long a renderer lives.
 */
#include <climits>
#include <cmath>
#include <future>
#include <thread>

#include "fixture.h"

namespace ZEL::Render {
namespace {

constexpr wchar_t kTimes[] = L"Times New Roman";

class Drawing : public OffScreen {
protected:
    // The members declared below are initialised before this body runs, so shapes and white
    // already exist here; the renderer they are made from belongs to the base class and is older
    // still.
    Drawing() : OffScreen({400, 200}) { shapes->SetColorBrush(white); }

    /// What `draw` leaves on a cleared canvas.
    Image Drawn(const std::function<void()>& draw, Rgb background = kBlack) {
        renderer->SetDrawColor(background.red, background.green, background.blue, 255);
        renderer->RenderClear();
        const DrawScope scope(*renderer);
        draw();
        // The return value is built before scope is destroyed, so the pixels are read with the
        // draw bracket still open and must already contain what draw has done.
        return Pixels(canvas);
    }

    // The default box is only 5 high although the text is taller, because height does not cut text
    // off. Its width does matter: 380 from x = 20 ends exactly at the canvas edge.
    Image Written(std::wstring_view text, const wchar_t* family = kTimes, int size = 30, VRect box = {20, 10, 380, 5}) {
        const auto format = VTextFormat::CreateInstance(renderer, {family, L"zh-CN", size});
        format->SetColorBrush(white);
        return Drawn([&] { format->DrawText(text, box); });
    }

    const std::shared_ptr<VColorBrush> white = VColorBrush::CreateInstance(renderer, {1, 1, 1, 1});
    const std::shared_ptr<VGeometric> shapes = VGeometric::CreateInstance(renderer);
};

/// How many whole pixels the white ink adds up to.
double Area(const Image& image) {
    double sum = 0;
    // White ink on black has equal colour channels, so the first byte of each pixel is enough. A
    // half-covered pixel holds about 128 there and adds about 0.5.
    for (size_t i = 0; i < image.bgra.size(); i += 4) sum += image.bgra[i] / 255.0;
    return sum;
}

int Right(const VRect& rect) {
    return rect.x + rect.w;
}

int Bottom(const VRect& rect) {
    return rect.y + rect.h;
}

TEST_F(Drawing, ShapesCoverWhatTheirGeometrySays) {
    constexpr int kFar = 10'000'000;
    // Stroked 2 wide, the four sides of 40 give 320, so DrawPath must add the closing side itself.
    // With filling, interior and stroke merge into one block of 42 by 42.
    const std::vector<VPoint> square{{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    // Only the top and left sides cross the canvas: 301 * 2 + 101 * 2, less the 2 by 2 corner
    // counted twice, is 800.
    const std::vector<VPoint> huge{{100, 100}, {INT_MAX, 100}, {INT_MAX, INT_MAX}, {100, INT_MAX}};
    // Each case has a name, the drawing, the box of touched pixels as x, y, width and height, and
    // the amount of ink. Strokes lie centred on their path: the first line, 40 long and 2 wide,
    // fills rows 19 and 20, which makes 80.
    const std::tuple<const char*, std::function<void()>, VRect, double> cases[] = {
        {"line",
         [&] {
             shapes->DrawLine({10, 20}, {50, 20}, 2);
         },
         {10, 19, 40, 2},
         80},
        {"thin line",
         [&] {
             // A width of 1 centred on x = 10 covers half of column 9 and half of column 10, so
             // the box is 2 wide while the ink is still 40.
             shapes->DrawLine({10, 20}, {10, 60}, 1);
         },
         {9, 20, 2, 40},
         40},
        {"slanted line",
         [&] {
             // The length is sqrt(60² + 80²) = 100, times 10 is 1000. Half the width, set at right
             // angles, moves the corners by 4 across and 3 down, hence x from 16 to 84 and y from
             // 17 to 103.
             shapes->DrawLine({20, 20}, {80, 100}, 10);
         },
         {16, 17, 68, 86},
         1000},
        {"far line",
         [&] {
             // The part on the canvas runs from 100 to 400, so the ink is 300 * 2 however far the
             // end lies.
             shapes->DrawLine({100, 20}, {kFar, 20}, 2);
         },
         {100, 19, 300, 2},
         600},
        {"farthest line",
         [&] {
             // The distance between these ends does not fit in an int, yet the 200 rows of the
             // canvas must be covered.
             shapes->DrawLine({5, INT_MIN}, {5, INT_MAX}, 2);
         },
         {4, 0, 2, 200},
         400},
        {"rectangle",
         [&] {
             // The outer edge is 32 by 22 and the inner 28 by 18: 704 - 504 = 200.
             shapes->DrawRectangle({10, 10, 30, 20}, 2);
         },
         {9, 9, 32, 22},
         200},
        {"block",
         [&] {
             // Negative sizes extend left and up from the given corner, so this is the same area
             // as {10, 10, 30, 20}.
             shapes->FillRectangle({40, 30, -30, -20});
         },
         {10, 10, 30, 20},
         600},
        {"ellipse",
         [&] {
             // 60 and 30 are radii, and the stroke adds 2 on each side: 2 * 62 = 124 and 2 * 32 =
             // 64. The ellipse is about 290.65 around.
             shapes->DrawEllipse({100, 100}, 60, 30, 4);
         },
         {38, 68, 124, 64},
         4 * 290.65},
        {"flat ellipse",
         [&] {
             shapes->DrawEllipse({100, 100}, 20, 0, 2);
         },
         {80, 99, 40, 2},
         80},
        {"triangle",
         [&] {
             shapes->FillTriangle({10, 10}, {50, 10}, {10, 50});
         },
         {10, 10, 40, 40},
         800},
        {"its outline",
         [&] {
             // The sides are 80, 60 and 100, so the ink is 240 * 2. The box shows that corners are
             // drawn to a point: the sharp ones reach x = 103 and y = 82, further than half the
             // stroke width.
             shapes->DrawTriangle({20, 20}, {100, 20}, {20, 80}, 2);
         },
         {19, 19, 84, 63},
         480},
        {"path", [&] { shapes->DrawPath(square, 2, false); }, {9, 9, 42, 42}, 320},
        {"filled path", [&] { shapes->DrawPath(square, 2, true); }, {9, 9, 42, 42}, 42 * 42},
        {"huge path", [&] { shapes->DrawPath(huge, 2, false); }, {99, 99, 301, 101}, 800},
        {"two points", [&] { shapes->DrawPath(std::span(square).first(2), 2, true); }, {}, 0},
        {"no width", [&] { shapes->DrawPath(square, NAN, false); }, {}, 0},
        {"huge ellipse",
         [&] {
             // The curve passes far outside the canvas, so no ink may appear, not even from
             // overflowing coordinates.
             shapes->DrawEllipse({0, 0}, INT_MAX, INT_MAX, 2);
         },
         {},
         0},
    };
    for (const auto& [name, draw, bounds, area] : cases) {
        const Image image = Drawn(draw);
        EXPECT_EQ(image.InkBounds(), bounds) << name;
        // The tolerance is 2 percent of the area, so a case that expects 0 allows no ink
        // whatsoever.
        EXPECT_NEAR(Area(image), area, area / 50) << name;
    }
}

TEST_F(Drawing, NeedsAnOpenBracketAndABrush) {
    // The third component is red here: at half opacity over blue it gives the {128, 0, 127}
    // expected below.
    shapes->SetColorBrush(VColorBrush::CreateInstance(renderer, {0, 0, 1, 0.5}));
    renderer->EndDraw();  // one too many does no harm
    Drawn([] {}, kBlue);
    renderer->BeginDraw();
    // Brackets nest. After two BeginDraw and one EndDraw drawing still works, so the first
    // rectangle appears; the second comes after the outer bracket is closed and must leave no
    // trace.
    renderer->BeginDraw();
    renderer->EndDraw();
    shapes->FillRectangle({0, 0, 10, 10});
    renderer->EndDraw();
    shapes->FillRectangle({20, 0, 10, 10});
    EXPECT_EQ(Pixels(canvas).InkBounds(kBlue), (VRect{0, 0, 10, 10}));
    EXPECT_THAT(Pixels(canvas).At(5, 5), IsColour(Rgb{128, 0, 127}));

    // Without a brush, filling draws nothing and does not throw.
    shapes->SetColorBrush(nullptr);
    EXPECT_EQ(Drawn([&] { shapes->FillRectangle({0, 0, 10, 10}); }).InkBounds(), VRect{});
}

TEST_F(Drawing, BitmapsAreStretchedToTheirEdgesAndColourWithoutAlphaIsAdded) {
    constexpr Rgb kGrey{100, 100, 100};
    constexpr VRect kPlace{30, 40, 200, 50};
    // The two 9s pad the first row to the stride and would show up as a wrong colour if read as
    // pixels. The last row has no padding, so the array ends after 18 bytes.
    const uint8_t logo[] = {0, 50, 200, 0, 0, 50, 200, 0, 9, 9, 0, 50, 200, 0, 0, 50, 200, 0};  // a stride of 10
    // Colour is added to the background after the background is weakened by alpha. With alpha 0
    // the logo's red 200 on grey 100 is capped at 255, and green is 50 + 100 = 150; at opacity 0.5
    // they are 100 + 100 = 200 and 25 + 100 = 125.
    const std::tuple<std::shared_ptr<VBitmap>, float, Rgb> cases[] = {
        {VBitmap::CreateInstance(renderer, {255, 0, 0, 255, 190, 20}), 1, kRed},
        {VBitmap::CreateInstance(renderer, {0, 0, 0, 255, 1250, 170}), 0.5, {50, 50, 50}},
        {VBitmap::CreateInstance(renderer, logo, 2, 2, 10), 1, {255, 150, 100}},
        {VBitmap::CreateInstance(renderer, logo, 2, 2, 10), 0.5, {200, 125, 100}},
    };
    for (const auto& c : cases) {
        const Image image = Drawn([&] { std::get<0>(c)->DrawBitmap(kPlace, std::get<1>(c)); }, kGrey);
        EXPECT_EQ(image.InkBounds(kGrey, 0), kPlace);
        // The count has to equal the full area, so a stretched bitmap may not fade into the
        // background along its border.
        EXPECT_EQ(image.Count(kPlace, std::get<2>(c), 1), kPlace.w * kPlace.h) << image.At(30, 40);
        EXPECT_EQ(image.AlphaAt(30, 40), 255);
    }
}

TEST_F(Drawing, BitmapsOfImpossibleSizesAreRefused) {
    const uint8_t pixels[16] = {};
    const auto refused = [](const char* text) { return Fails(ErrorCode::InvalidParamError, text); };
    EXPECT_THAT([&] { VBitmap::CreateInstance(renderer, nullptr, 0, 2, 8); }, refused("VBitmapD3D11: data is null."));
    EXPECT_THAT([&] { VBitmap::CreateInstance(renderer, pixels, 2, 0, 8); }, refused("height <= 0"));
    EXPECT_THAT([&] { VBitmap::CreateInstance(renderer, pixels, 2, 2, 7); }, refused("stride <"));
    // 1 << 30 pixels of 4 bytes make 2^32 bytes, which is 0 in 32 bits. The stride is too short as
    // well, so this message also shows that the size is judged first.
    EXPECT_THAT([&] { VBitmap::CreateInstance(renderer, pixels, 1 << 30, 1, 8); }, refused("too large"));
    EXPECT_THAT([&] { VBitmap::CreateInstance(renderer, {0, 0, 0, 0, -1, 5}); }, refused("width <= 0"));
    EXPECT_THAT([&] { VBitmap::CreateInstance(renderer, {0, 0, 0, 0, 65536, 65536}); }, refused("too large"));
}

TEST_F(Drawing, EveryFamilyHasGlyphsForAllFourScripts) {
    for (const wchar_t* family : {kTimes, L"微软雅黑", L"黑体", L"宋体", L"楷体"}) {
        for (const wchar_t letter : std::wstring_view(L"Lд正频로딩：°℃")) {
            SCOPED_TRACE(testing::Message() << family << " " << static_cast<int>(letter));
            const Image image = Written({&letter, 1}, family, 100);
            const VRect ink = image.InkBounds();
            ASSERT_FALSE(ink.Empty());
            // The intersection equals the ink only when the ink lies wholly inside this box, so a
            // glyph of the wrong size or position fails.
            EXPECT_EQ(Platform::Intersection(ink, {18, 8, 110, 135}), ink);
            // What stands in for a missing glyph is a frame around its number.
            const auto edge = [&](VRect line) { return image.Count(line, kBlack, 60) == 0; };
            // A glyph fails only when its left, right and top lines are all solid. The lines sit
            // just inside the ink and stop short of the corners, to keep clear of soft edges.
            EXPECT_FALSE(edge({ink.x + 1, ink.y + 2, 1, ink.h - 4}) &&
                         edge({Right(ink) - 2, ink.y + 2, 1, ink.h - 4}) && edge({ink.x + 2, ink.y + 1, ink.w - 4, 1}));
        }
    }
    // This private-use character has no glyph, and it proves the check above: its picture does
    // have the three solid lines.
    const Image missing = Written(L"\U000F1234", kTimes, 100);
    const VRect frame = missing.InkBounds();
    EXPECT_EQ(missing.Count({frame.x + 1, frame.y + 2, 1, frame.h - 4}, kBlack, 60), 0);
    EXPECT_EQ(missing.Count({Right(frame) - 2, frame.y + 2, 1, frame.h - 4}, kBlack, 60), 0);
    EXPECT_EQ(missing.Count({frame.x + 2, frame.y + 1, frame.w - 4, 1}, kBlack, 60), 0);
}

TEST_F(Drawing, TextHasItsFontsMeasuresAndAFixedBaseline) {
    // In this family digits advance by half an em and "H" by 0.722; "H" is 0.655 high, on a baseline at 0.891.
    const VRect letter = Written(L"H", kTimes, 100).InkBounds();
    EXPECT_NEAR(letter.x, 23, 1);
    EXPECT_NEAR(letter.h, 66, 1);
    EXPECT_NEAR(Bottom(letter), 10 + 89, 1);
    const int one = Right(Written(L"H", kTimes, 15).InkBounds());
    // The last "H" is moved by one "H" and 20 digits, 0.722 + 20 * 0.5 = 10.722 em. Rounding each
    // 7.5 pixel digit up to 8 would put it 10 pixels too far.
    EXPECT_NEAR(Right(Written(L"H01234567890123456789H", kTimes, 15).InkBounds()) - one, 15 * 10.722, 1);

    for (const wchar_t* text : {L"：H", L"中H"}) {
        // The full-width character in front takes one em, 100 pixels here. The "H" must move by
        // just that and stay at the same height, even beside a character of another script.
        const VRect place{letter.x + 100, letter.y, letter.w, letter.h};
        EXPECT_EQ(Written(text, kTimes, 100).Count(place, kWhite), Written(L"H", kTimes, 100).Count(letter, kWhite));
    }
}

TEST_F(Drawing, ALineOfRememberedPiecesLooksLikeOneLaidOutWhole) {
    for (const std::wstring line : {L"SLR：2345m  N30°07'56.8\"", L"Дальность 490 м", L"估距：27米8"}) {
        const Image pieces = Written(line, kTimes, 25);
        const Image whole = Written(line + L"\n", kTimes, 25);
        int worst = 0;
        for (size_t i = 0; i < pieces.bgra.size(); ++i) {
            worst = std::max(worst, std::abs(pieces.bgra[i] - whole.bgra[i]));
        }
        EXPECT_LT(worst, 64) << line;  // a quarter of a pixel
        // Two blank pictures would also agree, so there has to be real ink.
        EXPECT_GT(Area(pieces), 100);
    }
}

TEST_F(Drawing, TextWrapsAtItsBoxButNotAtTheTarget) {
    const VRect one = Written(L"HHH", kTimes, 40).InkBounds();
    // One "HHH" is about 87 wide and two with a space about 183, so a width of 120 leaves one word
    // to a line. Two further lines add 46 each.
    const VRect wrapped = Written(L"HHH HHH HHH", kTimes, 40, {20, 10, 120, 5}).InkBounds();
    EXPECT_EQ(wrapped, (VRect{one.x, one.y, one.w, one.h + 2 * 46}));
    // The box reaches far past the canvas, so the text stays on one line and is cut at x = 400
    // instead of wrapping there.
    const VRect overhanging = Written(L"HHH HHHHHH", kTimes, 40, {200, 10, 1920, 1080}).InkBounds();
    EXPECT_EQ(overhanging.h, one.h);
    EXPECT_EQ(Right(overhanging), 400);

    EXPECT_EQ(Written(L"H", kTimes, 40, {-9, -20, 99, 9}).InkBounds().y, 0);
    // Here x + w exceeds an int; the text must end up outside the canvas, not wrap around into it.
    EXPECT_EQ(Written(L"H1", kTimes, 40, {INT_MAX, INT_MIN, INT_MAX, 9}).InkBounds(), VRect{});
    EXPECT_EQ(Written(L"").InkBounds(), VRect{});
    // A very long word ending in half a surrogate pair must not stop the rest from being drawn.
    EXPECT_FALSE(Written(std::wstring(20000, L'W') + L'\xD800', kTimes, 40).InkBounds().Empty());
}

TEST_F(Drawing, TextStaysRightWhenMoreOfItComesThanIsRemembered) {
    const Image before = Written(L"Alt 120");
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        // Enough large, differing strings to push out what was kept for the first text, which must
        // then come out byte for byte the same.
        Written(std::wstring(3, letter) + L"1", kTimes, 900, {0, 0, 0, 0});
    }
    EXPECT_EQ(Written(L"Alt 120").bgra, before.bgra);
}

TEST(DrawingObjects, OfSeveralRenderersWorkSideBySide) {
    const auto draw = [] {
        const auto renderer = VRenderer::CreateInstance(0, 0);
        const auto canvas = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, 200, 50});
        const auto brush = VColorBrush::CreateInstance(renderer, {1, 1, 1, 1});
        const auto format = VTextFormat::CreateInstance(renderer, {kTimes, L"zh-CN", 25});
        const auto shapes = VGeometric::CreateInstance(renderer);
        renderer->SetRenderTarget(canvas);
        const DrawScope scope(*renderer);
        format->SetColorBrush(brush);
        format->DrawText(L"Alt 高度 120", {0, 0, 200, 50});
        shapes->SetColorBrush(brush);
        shapes->DrawEllipse({170, 25}, 20, 10, 2);
        return Image::Of(canvas->GetTexture().Read()).bgra;
    };
    std::vector<std::future<std::vector<uint8_t>>> results(8);
    // The async policy forces a thread for each of the eight, and the call below runs beside them
    // on the main thread.
    for (auto& result : results) result = std::async(std::launch::async, draw);
    const auto expected = draw();
    for (auto& result : results) EXPECT_TRUE(result.get() == expected);
}

TEST(DrawingObjects, MayPassFromThreadToThreadAndOutliveTheirOwner) {
    auto renderer = VRenderer::CreateInstance(0, 0);
    auto canvas = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, 200, 50});
    auto format = VTextFormat::CreateInstance(renderer, {L"黑体", L"zh-CN", 25});
    format->SetColorBrush(VColorBrush::CreateInstance(renderer, {1, 1, 1, 1}));
    renderer->SetRenderTarget(canvas);
    for (int turn = 0; turn < 3; ++turn) {
        std::thread([&] {
            const DrawScope scope(*renderer);
            // Each turn uses a new thread that is joined before the next starts, so the objects
            // are handed over but not used at the same time. The next code point goes 50 pixels
            // further right.
            format->DrawText(std::wstring(1, L'甲' + turn), {50 * turn, 0, 50, 50});
        }).join();
    }
    // Only ink from both the first and the third character can be this wide, as the third starts
    // at x = 100.
    EXPECT_GT(Image::Of(canvas->GetTexture().Read()).InkBounds().w, 110);

    // The pointer returned by exchange dies with this statement, so the test no longer owns the
    // renderer itself.
    const std::weak_ptr<VRenderer> watched = std::exchange(renderer, nullptr);
    canvas.reset();
    EXPECT_FALSE(watched.expired());
    // The format is the last to keep the renderer alive, so the renderer is destroyed on this
    // thread, which did not create it.
    std::thread([&] { format.reset(); }).join();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace ZEL::Render

/*
 * Runs the renderer against X servers started by the tests, and compares what the window really
 * shows with what was drawn. The usual path is server, then window, then renderer on the window's
 * handle; a picture is drawn and presented, then read back through the window. Later tests destroy
 * the window, or kill or freeze the server, while drawing goes on, and check which calls throw,
 * which carry on and what memory remains.
 */
#include "platform/window/window.h"

#include <atomic>
#include <thread>

#include "fixture.h"
#include "platform/window/window_size.h"
#include "support/files.h"
#include "support/wait.h"

namespace ZEL::Render {
namespace {

// The same error is expected from creation, Present and OnWindowSizeChanged, whether the window or
// its whole server is gone.
auto FailsForTheWindow() {
    return Fails(ErrorCode::WindowHandleInvalid, "Failed get window size.");
}

// Blocks 3 wide and 5 high alternate: (0, 0) gives 0, red; (3, 0) gives 1, blue; (3, 5) gives 2,
// red again.
Rgb Stripes(int x, int y) {
    return (x / 3 + y / 5) % 2 == 0 ? kRed : kBlue;
}

// The draw colour stays set afterwards, and later tests rely on it when they clear a texture
// without choosing a colour.
void ShowColour(VRenderer& renderer, Rgb colour) {
    renderer.SetDrawColor(colour.red, colour.green, colour.blue, 0);
    renderer.RenderClear();
    renderer.Present();
}

TEST(Window, ShowsEveryPixelOnEveryKindOfDisplay) {
    // At 4 bytes a pixel this is 534,132 bytes, while a core X request ends at 262,140.
    constexpr VSize kSize{401, 333};  // odd, and too large for a single request
    for (const auto& [depth, options] : {std::pair{24, ""}, {24, "-extension MIT-SHM"}, {16, ""}, {30, ""}}) {
        SCOPED_TRACE(testing::Message() << depth << options);
        const XServer server(640, 480, depth, options);
        const XWindow window(kSize.width, kSize.height);
        const auto renderer = VRenderer::CreateInstance(window.Handle(), 0);
        const auto texture = MakePainted(renderer, kSize, Stripes, 0);
        const auto expected = Image::Of(texture->GetTexture().Read());

        // Green occurs nowhere in Stripes, so a pixel that the second Present misses stays green
        // and fails the comparison.
        ShowColour(*renderer, kGreen);
        EXPECT_EQ(window.Pixel(400, 332), kGreen);
        renderer->RenderCopyEx(texture, {}, {});
        renderer->Present();
        const Image shown = window.Read();
        for (int y = 0; y < kSize.height; ++y) {
            for (int x = 0; x < kSize.width; ++x) ASSERT_EQ(shown.At(x, y), expected.At(x, y)) << x << ", " << y;
        }
    }
}

TEST(Window, WithAlphaIsShownOpaque) {
    const XServer server(320, 240);
    const XWindow window(30, 20, 0, 0, /*with_alpha=*/true);
    ShowColour(*VRenderer::CreateInstance(window.Handle(), 0), kGreen);
    EXPECT_EQ(window.Pixel(29, 19), kGreen);
    EXPECT_EQ(window.Read().AlphaAt(29, 19), 255);
}

TEST(Window, IsNotNeededAndNeitherIsADisplay) {
    unsetenv("DISPLAY");
    // Handle 0 means no window: drawing and presenting must still be accepted, with an empty
    // output size and viewport.
    const auto renderer = VRenderer::CreateInstance(0, 0);
    renderer->OnWindowSizeChanged();
    renderer->RenderClear();
    renderer->RenderCopyEx(MakePainted(renderer, {2, 2}, Plain(kRed)), {}, {});
    renderer->Present();
    EXPECT_EQ(renderer->GetOutputSize(), VSize{});
    EXPECT_EQ(renderer->GetViewport(), VRect{});
    EXPECT_THAT([&] { renderer->SetViewport(VRect{0, 0, 1, 1}); }, Fails(ErrorCode::Unknown, "DisplayOrientation"));

    // A handle other than 0 does need a display, so creation fails here.
    EXPECT_THAT([] { VRenderer::CreateInstance(1234, 0); }, FailsForTheWindow());
    EXPECT_THAT([] { VRenderer::CreateInstance(0, 99); }, Fails(ErrorCode::Unknown, "IDXGIFactory2::EnumAdapters"));
}

TEST_F(OnScreen, FollowsAResizeWhileATextureIsTheTarget) {
    const auto canvas = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, 16, 8});
    renderer->SetRenderTarget(canvas);
    window.Resize(200, 150);
    // The new size is visible before the renderer has been told of the resize.
    EXPECT_EQ(renderer->GetWindowSize(), (VSize{200, 150}));
    EXPECT_EQ(Platform::QueryWindowSize(window.Handle()), (VSize{200, 150}));

    renderer->OnWindowSizeChanged();
    EXPECT_EQ(renderer->GetRenderTarget(), canvas);
    // While a texture is the target, the output size is the texture's, not the window's.
    EXPECT_EQ(renderer->GetOutputSize(), (VSize{16, 8}));
    renderer->SetDrawColor(0, 255, 0, 0);
    renderer->RenderClear();
    renderer->SetRenderTarget(nullptr);
    renderer->RenderCopyEx(canvas, {}, {});
    // All 30,000 pixels must be green, which shows that the window's own buffer grew although the
    // canvas was the target.
    EXPECT_EQ(Shown().Count({0, 0, 200, 150}, kGreen), 200 * 150);
}

TEST_F(OnScreen, ADeadWindowIsReported) {
    // The low 32 bits still name the live window, so a handle cut down to 32 bits would wrongly be
    // accepted.
    EXPECT_THAT([&] { VRenderer::CreateInstance(window.Handle() | 1ULL << 32, 0); }, FailsForTheWindow());
    window.Destroy();
    EXPECT_THAT([&] { VRenderer::CreateInstance(window.Handle(), 0); }, FailsForTheWindow());
    EXPECT_THAT([&] { renderer->Present(); }, FailsForTheWindow());
    EXPECT_THAT([&] { renderer->OnWindowSizeChanged(); }, FailsForTheWindow());
    // Asking for the size doesn't throw for a dead window; it gives an empty size here and nullopt
    // below.
    EXPECT_EQ(renderer->GetWindowSize(), VSize{});
    EXPECT_EQ(Platform::QueryWindowSize(window.Handle()), std::nullopt);
}

TEST(Window, MayGoInTheMiddleOfPlay) {
    for (const auto& [kill, options] : {std::pair{false, ""}, {true, ""}, {true, "-extension MIT-SHM"}}) {
        XServer server(640, 480, 24, options);
        XWindow window(640, 480);
        const auto renderer = VRenderer::CreateInstance(window.Handle(), 0);
        std::atomic<int> shown = 0;
        const auto play = [&] {
            // Without an exit condition, the loop ends when ShowColour throws.
            for (;; ++shown) ShowColour(*renderer, kRed);
        };
        // The exception has to be caught inside the thread, since one that escapes it would
        // terminate the process.
        std::thread player([&] { EXPECT_THAT(play, FailsForTheWindow()); });
        EXPECT_TRUE(WaitUntil([&] { return shown > 3; }));
        kill ? server.Signal(SIGKILL) : window.Destroy();
        // The renderer is used by this thread again below, so the player must have finished first.
        player.join();

        // What does not need the window still works.
        const auto canvas = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, 8, 8});
        renderer->SetRenderTarget(canvas);
        renderer->RenderClear();
        // Red is the draw colour left by the player's last ShowColour.
        EXPECT_EQ(Image::Of(canvas->GetTexture().Read()).At(7, 7), kRed);
    }
}

TEST_F(OnScreen, AFrozenDisplayCostsPicturesAndThenComesBack) {
    ShowColour(*renderer, kRed);
    server.Signal(SIGSTOP);
    // Far more requests than the socket holds, and far more time-outs than the test has time for.
    for (int i = 0; i < 5000; ++i) {
        ShowColour(*renderer, kGreen);
        // With the server stopped, the size must still be the known one, not the empty size of a
        // dead window.
        ASSERT_EQ(renderer->GetWindowSize(), (VSize{kWidth, kHeight}));
    }
    server.Signal(SIGCONT);
    // Each attempt presents again, because a picture shown around the thaw may be lost.
    EXPECT_TRUE(WaitUntil([&] {
        ShowColour(*renderer, kBlue);
        return window.Pixel(0, 0) == kBlue;
    }));
}

TEST(Window, IsNotTakenForGoneAtTheMomentThatItsDisplayThaws) {
    XServer server(320, 240);
    const XWindow window(8, 8);
    const auto ours = Platform::Window::Open(window.Handle());
    const Platform::Picture picture(Platform::PixelFormat::Bgra, 8, 8);
    std::atomic<int> calls = 0;
    // Declared last, so it is stopped and joined before the counter, picture and window that it
    // uses are destroyed.
    const std::jthread player([&](const std::stop_token& stop) {
        for (; !stop.stop_requested(); ++calls) EXPECT_TRUE(ours->Show(picture));
    });

    // Calls that no longer wait follow each other so closely that the late answer comes in the middle of one.
    for (int turn = 0; turn < 3; ++turn) {
        server.Signal(SIGSTOP);
        const int before = calls;
        EXPECT_TRUE(WaitUntil([&] { return calls > before + 1000; }));
        server.Signal(SIGCONT);
        // Reading a pixel needs the server's answer, so it is running again before the next turn
        // stops it.
        EXPECT_EQ(window.Pixel(0, 0), kBlack);
    }
}

TEST(Window, PicturesOutliveItAndItsMemoryIsGivenBack) {
    // Counts this process's mappings of picture memory by name; stepping one past each match keeps
    // find from returning it again.
    const auto segments = [] {
        const std::string maps = ReadFile("/proc/self/maps");
        int count = 0;
        for (size_t at = 0; (at = maps.find("memfd:picture", at)) != maps.npos; ++at) ++count;
        return count;
    };
    const XServer server(320, 240);
    XWindow window(100, 100);
    // Lives outside the block so that it outlasts the renderer and canvas.
    Platform::Picture kept;
    {
        const auto renderer = VRenderer::CreateInstance(window.Handle(), 0);
        for (int size = 100; size < 130; ++size) {
            window.Resize(size, size);
            renderer->OnWindowSizeChanged();
            ShowColour(*renderer, kBlue);
        }
        // After 30 sizes, 100 to 129, one mapping may remain; more would mean that resizing leaks
        // the old ones.
        EXPECT_EQ(segments(), 1);
        const auto canvas = VTexture::CreateInstance(renderer, {PixelFormat::BGRA, VTextureAccess::TARGET, 8, 8});
        renderer->SetRenderTarget(canvas);
        renderer->RenderClear();
        kept = canvas->GetTexture();
    }
    EXPECT_EQ(Image::Of(kept.Read()).At(7, 7), kBlue);
    // Dropping the last picture must release its memory too.
    kept = {};
    EXPECT_EQ(segments(), 0);
}

}  // namespace
}  // namespace ZEL::Render

/*
 * Gives the renderer tests their common ground: one fixture that draws into a texture, one that
 * presents to a window on an X server, and helpers that fill textures and match colours and
 * exceptions. Both fixtures build a fresh renderer for each test, and their members are declared
 * in the order in which they depend on each other.
 */
#pragma once

#include <functional>
#include <vector>

#include <gmock/gmock.h>

#include "platform/graphics/pixel.h"
#include "support/image.h"
#include "support/x_server.h"
#include "zelcommon/zel_exception.h"
#include "zelrenderer/zel_renderer_drawing.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL::Render {

using namespace ZEL::Test;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

MATCHER_P(IsColour, expected, "is near " + testing::PrintToString(expected)) {
    // Compares with Near, so small rounding differences pass; use == where a colour must be exact.
    return arg.Near(expected);
}

// Matches a callable, not a value, so the tests wrap the failing call in a lambda. The text only
// has to occur somewhere in the message.
inline auto Fails(ErrorCode code, const std::string& text) {
    return testing::Throws<Exception>(testing::AllOf(testing::Property(&Exception::Code, code),
                                                     testing::Property(&Exception::what, testing::HasSubstr(text))));
}

/// A renderer without a window, and a canvas that is its target.
class OffScreen : public testing::Test {
protected:
    // MakeTexture uses renderer, which works because renderer is declared before canvas and so is
    // initialised first.
    explicit OffScreen(VSize size = {64, 48}) : canvas(MakeTexture(PixelFormat::BGRA, size, VTextureAccess::TARGET)) {
        renderer->SetRenderTarget(canvas);
    }

    std::shared_ptr<VTexture> MakeTexture(PixelFormat format, VSize size,
                                          VTextureAccess access = VTextureAccess::STREAMING) const {
        return VTexture::CreateInstance(renderer, {format, access, size.width, size.height});
    }
    static Image Pixels(const std::shared_ptr<VTexture>& texture) { return Image::Of(texture->GetTexture().Read()); }

    const std::shared_ptr<VRenderer> renderer = VRenderer::CreateInstance(0, 0);
    const std::shared_ptr<VTexture> canvas;
};

/// A renderer on a real window.
class OnScreen : public testing::Test {
protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 80;

    Image Shown() {
        // Present has to come first, since the picture is read from the window and not from the
        // renderer.
        renderer->Present();
        return window.Read();
    }

    // The server must be declared first: the window needs it, the renderer needs the window's
    // handle, and destruction runs the other way round.
    XServer server{320, 240};
    XWindow window{kWidth, kHeight};
    const std::shared_ptr<VRenderer> renderer = VRenderer::CreateInstance(window.Handle(), -1);
};

/// Fills a BGRX or BGRA texture pixel by pixel.
inline void Paint(VTexture& texture, const std::function<Rgb(int x, int y)>& colour, uint8_t alpha = 255) {
    const VSize size = texture.GetSize();
    std::vector<Platform::Pixel> pixels;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const Rgb rgb = colour(x, y);
            pixels.push_back(Platform::MakePixel(rgb.red, rgb.green, rgb.blue, alpha));
        }
    }
    // The pixels were collected row by row without gaps, so the pitch is 4 bytes times the width.
    texture.Update(std::nullopt, pixels.data(), 4 * size.width);
}

inline std::shared_ptr<VTexture> MakePainted(const std::shared_ptr<VRenderer>& renderer, VSize size,
                                             const std::function<Rgb(int x, int y)>& colour, uint8_t alpha = 255,
                                             PixelFormat format = PixelFormat::BGRA) {
    auto texture = VTexture::CreateInstance(renderer, {format, VTextureAccess::STATIC, size.width, size.height});
    Paint(*texture, colour, alpha);
    return texture;
}

inline auto Plain(Rgb colour) {
    // The colour is captured by value because the lambda outlives this call.
    return [colour](int, int) { return colour; };
}

}  // namespace ZEL::Render

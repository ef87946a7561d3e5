#pragma once

#include <memory>

#include "platform/graphics/convert.h"
#include "zelcommon/zel_media.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL {

/// A texture that follows a stream of decoded frames through every change of size and pixel format. The renderer's
/// thread uses it.
class FrameTexture {
public:
    explicit FrameTexture(std::shared_ptr<Render::VRenderer> renderer) : _Renderer(std::move(renderer)) {}

    /// False for a pixel format that cannot be read, which leaves no picture.
    [[nodiscard]] bool Update(const Frame& frame);
    /// Null while there is no picture.
    const std::shared_ptr<Render::VTexture>& Get() const { return _Texture; }

private:
    std::shared_ptr<Render::VRenderer> _Renderer;
    std::shared_ptr<Render::VTexture> _Texture;
    Platform::Picture _Picture;  ///< Shares its pixels with the texture.
    Platform::Converter _Converter;
};

}  // namespace ZEL

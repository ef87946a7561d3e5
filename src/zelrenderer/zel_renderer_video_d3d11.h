#pragma once

#include <memory>

#include "platform/graphics/blitter.h"
#include "platform/graphics/surface.h"
#include "platform/text/typesetter.h"
#include "platform/window/window.h"
#include "zelrenderer/zel_renderer_video.h"

namespace ZEL::Render {

class VTextureD3D11;

/// The largest width and height of a texture or a bitmap.
constexpr int kMaxTextureSize = 16384;

/// The renderer on the platform's graphics layer.
class VRendererD3D11 final : public VRenderer {
public:
    VRendererD3D11(WindowHandle window, int adapter_index);

    /// Throws `RendererNotMatch` for null and for a renderer of another kind.
    static std::shared_ptr<VRendererD3D11> From(const std::shared_ptr<VRenderer>& renderer);

    VSize GetOutputSize() override;
    VSize GetWindowSize() override;
    std::shared_ptr<VTexture> GetRenderTarget() const override;
    VRect GetViewport() const override { return _Frame().viewport; }
    VFPoint GetScale() const override { return _Frame().scale; }
    VColor GetDrawColor() const override { return _DrawColor; }
    BlendMode GetDrawBlendMode() const override { return _DrawBlendMode; }

    void SetRenderTarget(const std::shared_ptr<VTexture>& texture) override;
    void SetViewport(const std::optional<VRect>& rect) override;
    void SetScale(float x, float y) override { _Frame().scale = {x, y}; }
    void SetDrawColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
    void SetDrawBlendMode(BlendMode mode) override;

    void OnWindowSizeChanged() override;
    void RenderClear() override;
    void BeginDraw() override;
    void EndDraw() override;
    void RenderCopyEx(const std::shared_ptr<VTexture>& texture, const std::optional<VRect>& source,
                      const std::optional<VRect>& destination, double angle, const std::optional<VPoint>& centre,
                      int flip) override;
    void Present() override;

    // For the textures and the drawing objects.

    /// Memory for a target, from which the window can be served without a copy.
    Platform::Picture::Allocator TargetAllocator() const;
    /// What the open drawing bracket draws on; null outside a bracket.
    std::shared_ptr<Platform::Surface> DrawingSurface() const { return _DrawingSurface.lock(); }
    Platform::Blitter& GetBlitter() { return _Blitter; }
    Platform::Typesetter& GetTypesetter() { return _Typesetter; }

private:
    /// How a caller's coordinates become a target's.
    struct Frame {
        VRect viewport;
        VFPoint scale{1, 1};
    };

    Frame& _Frame() { return _Target.expired() ? _WindowFrame : _TargetFrame; }
    const Frame& _Frame() const { return _Target.expired() ? _WindowFrame : _TargetFrame; }
    /// Of the target texture or the window; null with neither.
    std::shared_ptr<Platform::Surface> _Surface() const;
    std::shared_ptr<VTextureD3D11> _Own(const std::shared_ptr<VTexture>& texture) const;
    void _CreateWindowSizeDependentResources();

    std::unique_ptr<Platform::Window> _Window;
    std::shared_ptr<Platform::Surface> _BackBuffer;
    Frame _WindowFrame;
    /// Not owned, since a texture owns its renderer.
    std::weak_ptr<VTextureD3D11> _Target;
    Frame _TargetFrame;

    VColor _DrawColor;
    BlendMode _DrawBlendMode = BlendMode::None;
    unsigned _DrawDepth = 0;
    std::weak_ptr<Platform::Surface> _DrawingSurface;

    Platform::Blitter _Blitter;
    Platform::Typesetter _Typesetter;
};

}  // namespace ZEL::Render

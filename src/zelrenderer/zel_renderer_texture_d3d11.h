/*
 * Couples the pixels of a texture, held in a `Platform::Surface`, with the settings a copy of it
 * needs. A renderer's copy asks `DescribeBlit` for those settings, reads the pixels through
 * `GetSurface` and adds the placement itself. The texture holds its renderer strongly while the
 * renderer refers to its target only weakly, so the two form no cycle.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/blitter.h"
#include "platform/graphics/shared_picture.h"
#include "platform/graphics/surface.h"
#include "zelrenderer/zel_renderer_texture.h"

namespace ZEL::Render {

class VRendererD3D11;

class VTextureD3D11 final : public VTexture {
public:
    VTextureD3D11(std::shared_ptr<VRendererD3D11> renderer, const InitParameter& parameter);
    VTextureD3D11(std::shared_ptr<VRendererD3D11> renderer, uint64_t shared_handle);

    std::shared_ptr<VRenderer> GetRenderer() const override;
    PixelFormat GetFormat() const override { return _Parameter.format; }
    VTextureAccess GetAccess() const override { return _Parameter.access; }
    VSize GetSize() const override { return {_Parameter.width, _Parameter.height}; }
    Platform::Picture GetTexture() override { return _Surface->Read(); }
    // 0 stands for a texture without a shared picture.
    uint64_t GetSharedHandle() const override { return _Shared ? _Shared->Handle() : 0; }

    BlendMode GetBlendMode() const override { return _BlendMode; }
    // Takes any value unchecked; one without a meaning throws only when `DescribeBlit` runs, which
    // is at the next copy that has something to draw.
    void SetBlendMode(BlendMode mode) override { _BlendMode = mode; }
    void SetColorMod(uint16_t blue, uint16_t green, uint16_t red, uint16_t alpha) override;

    void Update(const std::optional<VRect>& rect, const void* pixels, int pitch) override;
    void UpdateYUV(const std::optional<VRect>& rect, const uint8_t* y, int y_pitch, const uint8_t* u, int u_pitch,
                   const uint8_t* v, int v_pitch) override;
    Mapping Map(const std::optional<VRect>& rect, bool read) override;
    void Unmap() override;

    bool ProcessFromShared(uint64_t& acquire_key, uint64_t& release_key) override;
    bool CopyFromShared(uint64_t& acquire_key, uint64_t& release_key) override;
    bool CopyToShared(uint64_t& acquire_key, uint64_t& release_key) override;

    void CopyTo(const std::shared_ptr<VTexture>& target) override;
    void CopyToResource(Platform::Picture& destination) override;
    void CopyFromResource(const Platform::Picture& source) override;
    void SaveToFile(const std::string& path) override;
    void Defog() override;
    void Discard() override;

    // For the renderer.

    const std::shared_ptr<Platform::Surface>& GetSurface() const { return _Surface; }
    /// How this texture is copied, all but where to. Throws for a blend mode that means nothing.
    Platform::Blit DescribeBlit() const;

private:
    struct Mapped {
        VRect rect;
        bool read;
    };

    void _Initialize();
    // The same format test that `VRendererD3D11::SetRenderTarget` applies before it accepts a
    // target.
    bool _IsPacked() const { return _Surface->Format() == Platform::PixelFormat::Bgra; }
    bool _IsLike(const Platform::Picture& picture) const;
    VRect _Inside(const std::optional<VRect>& rect) const;
    void _UpdateTexture(const VRect& rect, const Platform::ConstView& pixels);
    bool _AccessShared(uint64_t& acquire_key, uint64_t& release_key,
                       const std::function<void(Platform::Picture&)>& use);

    // Fixed for life: `VRendererD3D11::_Own` compares this pointer with itself and refuses the
    // texture on any other renderer.
    const std::shared_ptr<VRendererD3D11> _Renderer;
    InitParameter _Parameter;
    // Must be set once construction is over, since the getters dereference it unchecked. An open
    // drawing bracket refers to it only weakly.
    std::shared_ptr<Platform::Surface> _Surface;
    // Null unless the texture is shared.
    std::shared_ptr<Platform::SharedPicture> _Shared;
    BlendMode _BlendMode = BlendMode::None;
    Platform::Gain _Modulation;

    /// What `Map` points into; it has the size of the whole texture.
    Platform::Picture _Staging;
    std::optional<Mapped> _Mapped;
};

}  // namespace ZEL::Render

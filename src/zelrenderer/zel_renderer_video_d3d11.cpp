/*
 * Draws textures into one current surface: the target texture's while that texture lives, and
 * otherwise the window's back buffer. Viewport and scale are kept once for each of the two, and
 * `_Frame` switches between them together with `_Surface`. A copy turns the caller's coordinates
 * into surface pixels and leaves the drawing to the blitter. `Present` hands the back buffer to
 * the window and discards it. With neither window nor target there is no surface, and clearing and
 * copying do nothing.
 */
#include "zelrenderer/zel_renderer_video_d3d11.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/adapters.h"
#include "zelcommon/zel_exception.h"
#include "zelrenderer/zel_renderer_texture_d3d11.h"

namespace ZEL::Render {
namespace {

constexpr char kWindowGone[] = "Failed get window size.";

// Converting a NaN or an out-of-range float to int is undefined, so NaN becomes 0 and the rest,
// infinities included, is held within 2^30 either way, a bound that a float represents exactly.
int ToInt(float value) {
    constexpr float kLimit = 1 << 30;
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Whole turns are removed before the multiplication, so 360 and 720 give exactly 0, which
// `RenderCopyEx` tests for; 450 gives a quarter turn and -90 stays negative.
double ToRadians(double degrees) {
    return std::fmod(degrees, 360) * std::numbers::pi / 180;
}

}  // namespace

VRendererD3D11::VRendererD3D11(WindowHandle window, int adapter_index) {
    // The cast keeps the comparison signed. Against an unsigned size, -1 would turn into a huge
    // number and be refused.
    if (adapter_index >= static_cast<int>(Platform::GraphicsAdapters().size())) {
        throw Exception("IDXGIFactory2::EnumAdapters", Platform::kResultInvalidArgument, ZEL_HERE);
    }
    // `_BackBuffer` stays null then, so `_Surface` has something to return only while a target is
    // set.
    if (window == 0) return;
    _Window = Platform::Window::Open(window);
    _CreateWindowSizeDependentResources();
}

std::shared_ptr<VRendererD3D11> VRendererD3D11::From(const std::shared_ptr<VRenderer>& renderer) {
    auto ours = std::dynamic_pointer_cast<VRendererD3D11>(renderer);
    if (!ours) throw Exception("specified renderer is not a d3d11 renderer", ErrorCode::RendererNotMatch, ZEL_HERE);
    return ours;
}

VSize VRendererD3D11::GetOutputSize() {
    const auto target = _Target.lock();
    return target ? target->GetSize() : GetWindowSize();
}

VSize VRendererD3D11::GetWindowSize() {
    return _Window ? _Window->GetSize().value_or(VSize{}) : VSize{};
}

std::shared_ptr<VTexture> VRendererD3D11::GetRenderTarget() const {
    return _Target.lock();
}

void VRendererD3D11::SetRenderTarget(const std::shared_ptr<VTexture>& texture) {
    // `_Frame` falls back to `_WindowFrame`, which calls made for the target have not touched.
    if (!texture) return _Target.reset();
    // Setting the current target again keeps the viewport and scale chosen for it.
    if (texture == _Target.lock()) return;

    const auto target = _Own(texture);
    if (target->GetAccess() != VTextureAccess::TARGET && target->GetAccess() != VTextureAccess::TARGET_SHARED) {
        throw Exception("Texture not created with VTextureAccess::TARGET", ErrorCode::Unsupported, ZEL_HERE);
    }
    if (target->GetSurface()->Format() != Platform::PixelFormat::Bgra) {
        throw Exception("specified texture is not a render target", ErrorCode::Unsupported, ZEL_HERE);
    }
    _Target = target;
    // Replaces the whole frame, so the scale returns to its default of 1 as well.
    _TargetFrame = {target->GetSurface()->Bounds()};
}

void VRendererD3D11::SetViewport(const std::optional<VRect>& rect) {
    Frame& frame = _Frame();
    if (rect) {
        // The corner is rounded down and the size up, each on its own: at scale 1.5, x = 3 and w =
        // 5 become 4 and 8.
        frame.viewport = {ToInt(std::floor(rect->x * frame.scale.x)), ToInt(std::floor(rect->y * frame.scale.y)),
                          ToInt(std::ceil(rect->w * frame.scale.x)), ToInt(std::ceil(rect->h * frame.scale.y))};
    } else {
        // This size is already in pixels, so the scale is not applied.
        const VSize size = GetOutputSize();
        frame.viewport = {0, 0, size.width, size.height};
    }
    // With neither window nor target, passing no rectangle gives 0 x 0 and succeeds, while a 10 x
    // 10 one at scale 1 throws.
    if (!frame.viewport.Empty() && !_Surface()) {
        throw Exception("An unknown DisplayOrientation is being used", ErrorCode::Unknown, ZEL_HERE);
    }
}

void VRendererD3D11::SetDrawColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    _DrawColor = {red, green, blue, alpha};
}

void VRendererD3D11::SetDrawBlendMode(BlendMode mode) {
    using enum BlendMode;
    if (mode != None && mode != Blend && mode != Add && mode != Modulate) {
        throw Exception("Unsupported blend mode", ErrorCode::Unsupported, ZEL_HERE);
    }
    _DrawBlendMode = mode;
}

void VRendererD3D11::OnWindowSizeChanged() {
    if (!_Window) return;
    _CreateWindowSizeDependentResources();
    // The target's frame starts afresh too, with its whole area and scale 1.
    if (const auto target = _Target.lock()) _TargetFrame = {target->GetSurface()->Bounds()};
}

void VRendererD3D11::RenderClear() {
    if (const auto surface = _Surface()) {
        surface->Clear(Platform::MakePixel(_DrawColor.red, _DrawColor.green, _DrawColor.blue, _DrawColor.alpha));
    }
}

void VRendererD3D11::BeginDraw() {
    // Only the outermost bracket picks the surface, so a change of target inside it does not
    // redirect the drawing objects.
    if (_DrawDepth++ == 0) _DrawingSurface = _Surface();
}

void VRendererD3D11::EndDraw() {
    // The first test makes a surplus call harmless; without it the unsigned depth would wrap
    // around.
    if (_DrawDepth > 0 && --_DrawDepth == 0) _DrawingSurface.reset();
}

void VRendererD3D11::RenderCopyEx(const std::shared_ptr<VTexture>& texture, const std::optional<VRect>& source,
                                  const std::optional<VRect>& destination, double angle,
                                  const std::optional<VPoint>& centre, int flip) {
    // Comes before the early returns, so a foreign texture throws even when nothing would be
    // drawn.
    const auto own = _Own(texture);
    const auto surface = _Surface();
    const VRect& viewport = _Frame().viewport;
    const VRect whole_viewport{0, 0, viewport.w, viewport.h};
    const VRect whole_texture = own->GetSurface()->Bounds();
    // Cutting the source does not shrink the destination: for a texture 100 wide, x = 50 and w =
    // 100 leave 50 columns, which are stretched over the full destination.
    const VRect from = Platform::Intersection(source.value_or(whole_texture), whole_texture);
    const VRect to = destination.value_or(whole_viewport);
    const double radians = ToRadians(angle);
    if (!surface || from.Empty()) return;
    if (radians == 0 && flip == 0 && !HasIntersection(to, whole_viewport)) return;

    const Platform::PointF scale{_Frame().scale.x, _Frame().scale.y};
    const VPoint pivot = centre.value_or(VPoint{to.w / 2, to.h / 2});
    Platform::Blit blit = own->DescribeBlit();
    blit.clip = viewport;
    // The viewport's corner is in pixels and is added unscaled: viewport x 10, destination x 20
    // and scale 2 give 50. The centre is relative to the destination, so it is only scaled.
    blit.placement = {
        .source = from,
        .destination = {viewport.x + to.x * scale.x, viewport.y + to.y * scale.y, to.w * scale.x, to.h * scale.y},
        .radians = radians,
        .centre = {pivot.x * scale.x, pivot.y * scale.y},
        .flip_horizontal = (flip & kFlipHorizontal) != 0,
        .flip_vertical = (flip & kFlipVertical) != 0};
    _Blitter.Draw(own->GetSurface()->ReadAsItIs(), blit, *surface);
}

void VRendererD3D11::Present() {
    if (!_Window) return;
    const bool alive = _Window->Show(_BackBuffer->Read());
    // Runs before the throw, so the picture is dropped even when the window is gone.
    _BackBuffer->Discard();
    if (!alive) throw Exception(kWindowGone, ErrorCode::WindowHandleInvalid, ZEL_HERE);
}

Platform::Picture::Allocator VRendererD3D11::TargetAllocator() const {
    return _Window ? _Window->GetAllocator() : nullptr;
}

std::shared_ptr<Platform::Surface> VRendererD3D11::_Surface() const {
    const auto target = _Target.lock();
    return target ? target->GetSurface() : _BackBuffer;
}

std::shared_ptr<VTextureD3D11> VRendererD3D11::_Own(const std::shared_ptr<VTexture>& texture) const {
    // The cast gives null for a null texture too, which therefore ends in the same exception.
    auto own = std::dynamic_pointer_cast<VTextureD3D11>(texture);
    if (!own || own->GetRenderer().get() != this) {
        throw Exception("Texture was not created with this renderer", ErrorCode::RendererNotMatch, ZEL_HERE);
    }
    return own;
}

void VRendererD3D11::_CreateWindowSizeDependentResources() {
    const auto size = _Window ? _Window->GetSize() : std::nullopt;
    // Checked before anything is replaced, so a dead window leaves the old back buffer in place.
    if (!size) throw Exception(kWindowGone, ErrorCode::WindowHandleInvalid, ZEL_HERE);
    _BackBuffer = std::make_shared<Platform::Surface>(Platform::PixelFormat::Bgra, *size, TargetAllocator());
    // Only the viewport is reset; a scale set for the window survives a resize.
    _WindowFrame.viewport = _BackBuffer->Bounds();
}

}  // namespace ZEL::Render

#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <zel/types.h>

#include "platform/graphics/geometry.h"

namespace ZEL::Render {

using VPoint = Platform::Point;
using VRect = Platform::Rect;
using VSize = Platform::Size;

struct VFPoint {
    float x = 0;
    float y = 0;
};

struct VColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
};

/// How a copied pixel meets the target's.
enum class BlendMode : int32_t {
    None = 0,      ///< Replaces colour and alpha.
    Blend = 1,     ///< Laid over the target by its alpha.
    Add = 2,       ///< Its colour, times its alpha, is added.
    Modulate = 4,  ///< Its colour multiplies the target's.
};

/// Bits of the `flip` of a copy.
constexpr int kFlipHorizontal = 1;
constexpr int kFlipVertical = 2;

class VTexture;

/// Draws into one of the host's windows, or without one only into its own target textures.
///
/// A renderer and all that is created on it are used by one thread at a time, which need not always be the same one.
/// Textures and drawing objects keep their renderer alive; when its target texture is destroyed, it goes back to the
/// window. Failures are thrown as `Exception` and leave the renderer usable.
///
/// Clearing costs nothing where a copy then covers the target, and a whole, unscaled copy shares its pixels.
class VRenderer {
public:
    /// `window` 0 needs no display. A negative `adapter_index` means 0. Throws `WindowHandleInvalid` for a window that
    /// cannot be reached, and a system `Exception` for an adapter that does not exist.
    static std::shared_ptr<VRenderer> CreateInstance(WindowHandle window, int adapter_index);
    virtual ~VRenderer() = default;

    /// Writes what `a` and `b` have in common into `result`, which may be one of them. False when that is empty.
    static bool IntersectRect(const VRect& a, const VRect& b, VRect& result);
    /// Rectangles that only touch do not intersect.
    static bool HasIntersection(const VRect& a, const VRect& b);

    /// The size of the target texture, or else of the window.
    virtual VSize GetOutputSize() = 0;
    /// The window's client area as it is now, whatever the target; 0 x 0 without a window or with a dead one.
    virtual VSize GetWindowSize() = 0;
    /// Null while drawing goes to the window.
    virtual std::shared_ptr<VTexture> GetRenderTarget() const = 0;
    virtual VRect GetViewport() const = 0;
    virtual VFPoint GetScale() const = 0;
    virtual VColor GetDrawColor() const = 0;
    virtual BlendMode GetDrawBlendMode() const = 0;

    /// Draws into `texture` from now on, with a whole viewport and scale 1; null goes back to the window with the
    /// viewport and scale that it had. Throws `RendererNotMatch`, or `Unsupported` for a texture that is no target.
    virtual void SetRenderTarget(const std::shared_ptr<VTexture>& texture) = 0;
    /// Copies are placed relative to the viewport and cut off at it. `rect` is scaled; none means the whole output.
    virtual void SetViewport(const std::optional<VRect>& rect) = 0;
    virtual void SetScale(float x, float y) = 0;
    virtual void SetDrawColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) = 0;
    /// Only stored: a copy uses its texture's mode. Throws `Unsupported` for a value that has no name.
    virtual void SetDrawBlendMode(BlendMode mode) = 0;

    /// Reads the window's size again and makes all of it the window's viewport. Throws `WindowHandleInvalid`.
    virtual void OnWindowSizeChanged() = 0;

    /// Fills the whole target with the draw colour, whatever the viewport.
    virtual void RenderClear() = 0;

    /// Drawing objects draw only inside this bracket, on the target that it was opened on. Brackets nest.
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;

    /// Stretches `source` (cut to the texture; none: all of it) over `destination` (none: the viewport), flipped, then
    /// turned clockwise by `angle` degrees about `centre` (relative to the destination; none: its middle).
    /// Throws `RendererNotMatch` for another renderer's texture.
    virtual void RenderCopyEx(const std::shared_ptr<VTexture>& texture, const std::optional<VRect>& source,
                              const std::optional<VRect>& destination, double angle = 0,
                              const std::optional<VPoint>& centre = std::nullopt, int flip = 0) = 0;

    /// Shows what was drawn for the window, which must then be drawn anew; does nothing without a window. A local
    /// display that does not answer costs the picture and, once, a second. Throws `WindowHandleInvalid` once the window
    /// or its display is gone.
    virtual void Present() = 0;
};

/// Holds a renderer's drawing bracket open for a scope.
class DrawScope {
public:
    explicit DrawScope(VRenderer& renderer) : _Renderer(renderer) { _Renderer.BeginDraw(); }
    ~DrawScope() { _Renderer.EndDraw(); }
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

private:
    VRenderer& _Renderer;
};

}  // namespace ZEL::Render

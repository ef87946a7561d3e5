#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/picture.h"
#include "zelrenderer/zel_renderer_video.h"

namespace ZEL::Render {

/// The YUV formats are 4:2:0, BT.601, limited range. `YV12` and `IYUV` have three planes, and differ only in the
/// buffer that `Update` and `Map` use: Y, V, U for the first and Y, U, V for the second.
enum class PixelFormat : int32_t { BGRX = 1, BGRA = 2, YV12 = 3, NV12 = 4, NV21 = 5, IYUV = 6 };

enum class VTextureAccess : int32_t {
    STATIC = 0,
    STREAMING = 1,
    TARGET = 2,         ///< May be drawn into.
    SHARED = 3,         ///< A BGRA copy of a texture opened by its handle.
    TARGET_SHARED = 4,  ///< May be drawn into, and has a twin that others open by its handle.
};

/// One picture on a renderer, at first black. In every operation a missing rectangle means the whole texture, and one
/// that reaches outside it is refused with `InvalidParamError`.
class VTexture {
public:
    struct InitParameter {
        PixelFormat format = PixelFormat::BGRA;
        VTextureAccess access = VTextureAccess::STATIC;
        int width = 0;
        int height = 0;
    };

    struct Mapping {
        uint8_t* pixels = nullptr;
        int pitch = 0;
    };

    /// Filtered linearly when stretched. Throws `InvalidParamError` for an empty size, `Unsupported` for a size above
    /// 16384 or an unknown format.
    static std::shared_ptr<VTexture> CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                    const InitParameter& parameter);
    /// A `SHARED` texture of the opened one's size, not filtered. Throws a system `Exception` for an unknown handle.
    static std::shared_ptr<VTexture> CreateInstance(const std::shared_ptr<VRenderer>& renderer, uint64_t shared_handle);
    virtual ~VTexture() = default;

    virtual std::shared_ptr<VRenderer> GetRenderer() const = 0;
    virtual PixelFormat GetFormat() const = 0;
    virtual VTextureAccess GetAccess() const = 0;
    virtual VSize GetSize() const = 0;
    /// The pixels as they are now, without a copy. Later drawing does not change them; any thread may read them.
    virtual Platform::Picture GetTexture() = 0;
    /// 0 unless the access is `SHARED` or `TARGET_SHARED`.
    virtual uint64_t GetSharedHandle() const = 0;

    virtual BlendMode GetBlendMode() const = 0;
    virtual void SetBlendMode(BlendMode mode) = 0;
    /// Copies multiply each channel by its value / 255, which may be more than 1.
    virtual void SetColorMod(uint16_t blue, uint16_t green, uint16_t red, uint16_t alpha) = 0;

    /// Takes the rectangle's rows from `pixels`; chroma planes follow them, with half the pitch rounded up (for NV12
    /// and NV21, twice that). A negative pitch reads a BGRX or BGRA picture bottom-up.
    virtual void Update(const std::optional<VRect>& rect, const void* pixels, int pitch) = 0;
    /// For the three-plane formats; others ignore it. Chroma sizes are rounded up.
    virtual void UpdateYUV(const std::optional<VRect>& rect, const uint8_t* y, int y_pitch, const uint8_t* u,
                           int u_pitch, const uint8_t* v, int v_pitch) = 0;

    /// The rectangle's pixels, until `Unmap`: for reading, or else for replacing. A YUV texture is always mapped for
    /// replacing, and points into a buffer of all its planes, laid out as for a whole `Update`.
    /// Mapping a BGRX or BGRA texture twice throws.
    virtual Mapping Map(const std::optional<VRect>& rect, bool read) = 0;
    virtual void Unmap() = 0;

    /// These three take one turn at the shared texture's keyed mutex and swap the keys. When it cannot be had within
    /// 20 ms, or there is no shared texture, they change nothing and return false. None of them copies pixels.
    /// `ProcessFromShared` takes a picture of any format, `CopyFromShared` only one of this texture's.
    virtual bool ProcessFromShared(uint64_t& acquire_key, uint64_t& release_key) = 0;
    virtual bool CopyFromShared(uint64_t& acquire_key, uint64_t& release_key) = 0;
    virtual bool CopyToShared(uint64_t& acquire_key, uint64_t& release_key) = 0;

    /// Copies all pixels to the top left of `target`, when that has the same format and room for them.
    virtual void CopyTo(const std::shared_ptr<VTexture>& target) = 0;
    /// These two do nothing unless the picture has the texture's format and size.
    virtual void CopyToResource(Platform::Picture& destination) = 0;
    virtual void CopyFromResource(const Platform::Picture& source) = 0;

    /// Writes a JPEG file, ignoring alpha. `path` is UTF-8. Throws a system `Exception` when it cannot be written.
    virtual void SaveToFile(const std::string& path) = 0;

    /// Lifts the contrast of a hazy BGRA picture and makes it opaque; other formats stay as they are.
    virtual void Defog() = 0;
    /// The content is of no more use: the texture becomes black and lets go of the pixels that it shares with another,
    /// so that the other can be written without a copy.
    virtual void Discard() = 0;
};

}  // namespace ZEL::Render

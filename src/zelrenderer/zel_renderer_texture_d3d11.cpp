/*
 * Keeps a texture's pixels in `_Surface`, with an optional `_Shared` picture for exchange by
 * handle. Both constructors end in `_Initialize`, which checks the parameters before it creates
 * anything. Partial writes pass through `_Inside`, which refuses bad rectangles, and
 * `_UpdateTexture`, which copies rows; whole pictures of the same format and size are assigned
 * instead. `Map` lends out `_Staging`, and `Unmap` brings what was written there back to the
 * surface. The shared operations all run inside `_AccessShared`, under the keyed mutex.
 */
#include "zelrenderer/zel_renderer_texture_d3d11.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/graphics/jpeg.h"
#include "platform/owned.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_utils.h"
#include "zelrenderer/zel_renderer_video_d3d11.h"

namespace ZEL::Render {
namespace {

using Platform::Picture;

constexpr std::chrono::milliseconds kKeyedMutexTimeout{20};
constexpr char kOpenSharedFailed[] = "ID3D11Device1::OpenSharedResource";

// Empty for a number outside the enumeration, which a cast can produce. `_Initialize` refuses such
// formats, so later code may use the result unchecked, as `PlanesOf` does.
std::optional<Platform::PixelFormat> StorageOf(PixelFormat format) {
    switch (format) {
        case PixelFormat::BGRX:
        case PixelFormat::BGRA:
            return Platform::PixelFormat::Bgra;
        case PixelFormat::YV12:
        case PixelFormat::IYUV:
            return Platform::PixelFormat::I420;
        case PixelFormat::NV12:
            return Platform::PixelFormat::Nv12;
        case PixelFormat::NV21:
            return Platform::PixelFormat::Nv21;
    }
    return std::nullopt;
}

/// A mode without a name is itself a packed blend.
uint32_t PackedBlend(BlendMode mode) {
    switch (mode) {
        case BlendMode::Blend:
            return 0x06210651;
        case BlendMode::Add:
            return 0x02110251;
        case BlendMode::Modulate:
            return 0x02110311;
        default:
            return static_cast<uint32_t>(mode);
    }
}

/// Finds the planes in a buffer that holds them one after the other.
Platform::ConstView PlanesOf(PixelFormat format, const void* buffer, int pitch, VSize size) {
    Platform::ConstView view{
        *StorageOf(format), size.width, size.height, {static_cast<const uint8_t*>(buffer)}, {pitch}};
    if (view.format == Platform::PixelFormat::Bgra) return view;

    // Rounds up without the overflow that `pitch + 1` could have. For a 5 x 3 picture in three
    // planes with a pitch of 5, chroma rows take 3 bytes: the second plane starts at byte 15, and
    // the third, after two rows, at 21.
    const int chroma_pitch = pitch / 2 + pitch % 2;
    // The row just past the last one of a plane is where the next plane begins. For the same
    // reason a plane's stride must be set before the plane after it is looked up.
    view.data[1] = view.Row(0, size.height);
    if (view.format != Platform::PixelFormat::I420) {
        view.stride[1] = 2 * chroma_pitch;
        return view;
    }
    view.stride[1] = view.stride[2] = chroma_pitch;
    view.data[2] = view.Row(1, (size.height + 1) / 2);
    // The buffer has V before U, but the storage expects U first. Swapping the pointers is enough,
    // as both planes have the same stride.
    if (format == PixelFormat::YV12) std::swap(view.data[1], view.data[2]);
    return view;
}

}  // namespace

std::shared_ptr<VTexture> VTexture::CreateInstance(const std::shared_ptr<VRenderer>& renderer,
                                                   const InitParameter& parameter) {
    return std::make_shared<VTextureD3D11>(VRendererD3D11::From(renderer), parameter);
}

std::shared_ptr<VTexture> VTexture::CreateInstance(const std::shared_ptr<VRenderer>& renderer, uint64_t shared_handle) {
    return std::make_shared<VTextureD3D11>(VRendererD3D11::From(renderer), shared_handle);
}

VTextureD3D11::VTextureD3D11(std::shared_ptr<VRendererD3D11> renderer, const InitParameter& parameter)
    : _Renderer(std::move(renderer)), _Parameter(parameter) {
    // This access needs a handle, so it is only to be had through the other constructor.
    if (parameter.access == VTextureAccess::SHARED) {
        throw Exception(kOpenSharedFailed, Platform::kResultInvalidArgument, ZEL_HERE);
    }
    _Initialize();
}

VTextureD3D11::VTextureD3D11(std::shared_ptr<VRendererD3D11> renderer, uint64_t shared_handle)
    : _Renderer(std::move(renderer)), _Shared(Platform::SharedPicture::Open(shared_handle)) {
    if (!_Shared) throw Exception(kOpenSharedFailed, Platform::kResultInvalidArgument, ZEL_HERE);
    // Taken from the opened picture, so that its size goes through the same checks as any other.
    // The format is BGRA whatever the shared picture holds.
    _Parameter = {PixelFormat::BGRA, VTextureAccess::SHARED, _Shared->Width(), _Shared->Height()};
    _Initialize();
}

void VTextureD3D11::_Initialize() {
    const auto [format, access, width, height] = _Parameter;
    if (width < 1 || height < 1) {
        throw Exception("Texture dimensions can't be 0", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    if (width > kMaxTextureSize || height > kMaxTextureSize) {
        throw Exception(Format("Texture dimensions are limited to %dx%d", kMaxTextureSize, kMaxTextureSize),
                        ErrorCode::Unsupported, ZEL_HERE);
    }
    const auto storage = StorageOf(format);
    if (!storage) {
        throw Exception(
            Format("ZEL::Render::VTextureD3D11::_Initialize, An unsupported SDL pixel format (%d) was specified",
                   static_cast<int>(format)),
            ErrorCode::Unsupported, ZEL_HERE);
    }
    // Catches numbers cast to the enumeration, which the comparisons for single accesses below
    // would take for an ordinary texture.
    if (access < VTextureAccess::STATIC || access > VTextureAccess::TARGET_SHARED) {
        throw Exception("ID3D11Device1::CreateTexture2D", Platform::kResultInvalidArgument, ZEL_HERE);
    }

    const bool target = access == VTextureAccess::TARGET || access == VTextureAccess::TARGET_SHARED;
    _Surface =
        std::make_shared<Platform::Surface>(*storage, GetSize(), target ? _Renderer->TargetAllocator() : nullptr);
    // The twin is a picture apart from `_Surface`; `CopyToShared` is what passes the content on to
    // it.
    if (access == VTextureAccess::TARGET_SHARED) _Shared = Platform::SharedPicture::Create(*storage, width, height);
}

std::shared_ptr<VRenderer> VTextureD3D11::GetRenderer() const {
    return _Renderer;
}

void VTextureD3D11::SetColorMod(uint16_t blue, uint16_t green, uint16_t red, uint16_t alpha) {
    _Modulation = {blue, green, red, alpha};
}

void VTextureD3D11::Update(const std::optional<VRect>& rect, const void* pixels, int pitch) {
    // An empty rectangle is a request to do nothing. It has to be caught here, since `_Inside`
    // would throw for it.
    if (rect && (rect->w == 0 || rect->h == 0)) return;
    const VRect area = _Inside(rect);
    // A negative pitch works for a single plane only: further planes are found by counting rows on
    // from the first, which would lead the wrong way.
    if (!pixels || (pitch < 0 && !_IsPacked())) {
        throw Exception("Texture pixels are invalid", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    _UpdateTexture(area, PlanesOf(GetFormat(), pixels, pitch, {area.w, area.h}));
}

void VTextureD3D11::UpdateYUV(const std::optional<VRect>& rect, const uint8_t* y, int y_pitch, const uint8_t* u,
                              int u_pitch, const uint8_t* v, int v_pitch) {
    if (_Surface->Format() != Platform::PixelFormat::I420 || (rect && (rect->w == 0 || rect->h == 0))) return;
    const VRect area = _Inside(rect);
    if (!y || !u || !v) throw Exception("Texture pixels are invalid", ErrorCode::InvalidParamError, ZEL_HERE);
    _UpdateTexture(area, {Platform::PixelFormat::I420, area.w, area.h, {y, u, v}, {y_pitch, u_pitch, v_pitch}});
}

VTexture::Mapping VTextureD3D11::Map(const std::optional<VRect>& rect, bool read) {
    if (_Mapped && _IsPacked()) throw Exception("texture is already locked", ErrorCode::Unknown, ZEL_HERE);
    // `_Inside` may throw, so it runs before any member changes and a refused rectangle leaves the
    // texture unmapped.
    const Mapped mapped{_Inside(rect), read && _IsPacked()};
    if (!_IsPacked()) {
        // Made once and kept for later mappings. It is not filled from the surface, so it may
        // still hold what an earlier mapping wrote.
        if (!_Staging) _Staging = Picture(_Surface->Format(), _Parameter.width, _Parameter.height);
    } else if (mapped.read) {
        _Staging = _Surface->Read();
    } else {
        _Staging = Picture::Blank(_Surface->Format(), _Parameter.width, _Parameter.height);
    }
    _Mapped = mapped;
    const Platform::ConstView area = Crop(_Staging.Read(), mapped.rect);
    // After a mapping for reading, the caller must not write through this pointer: the pixels are
    // those that the surface gave out, and `Unmap` takes nothing back.
    return {const_cast<uint8_t*>(area.data[0]), area.stride[0]};
}

void VTextureD3D11::Unmap() {
    // Clears the mapping at once, so an `Unmap` without a `Map`, or a second one, does nothing.
    const auto mapped = std::exchange(_Mapped, std::nullopt);
    if (!mapped) return;

    // A packed texture gives its staging picture up here, so that it does not go on holding pixels
    // that the surface may share. The others keep theirs for the next `Map`.
    const Picture staging = _IsPacked() ? std::exchange(_Staging, {}) : _Staging;
    if (mapped->read) return;
    if (_IsPacked() && mapped->rect == _Surface->Bounds()) return _Surface->Assign(staging);
    const Platform::ConstView buffer = staging.Read();
    // The planes are looked up again from the first one's address, because the caller has filled
    // the buffer in the order of the texture's format: for `YV12`, V lies where the staging
    // picture has U. Cropping comes after that, since the planes' places depend on the full
    // height.
    _UpdateTexture(mapped->rect,
                   Crop(PlanesOf(GetFormat(), buffer.data[0], buffer.stride[0], GetSize()), mapped->rect));
}

bool VTextureD3D11::ProcessFromShared(uint64_t& acquire_key, uint64_t& release_key) {
    // The picture is converted when it is drawn, and then if possible straight into its place.
    return _AccessShared(acquire_key, release_key, [this](Picture& shared) { _Surface->Assign(shared); });
}

bool VTextureD3D11::CopyFromShared(uint64_t& acquire_key, uint64_t& release_key) {
    return _AccessShared(acquire_key, release_key, [this](Picture& shared) { CopyFromResource(shared); });
}

bool VTextureD3D11::CopyToShared(uint64_t& acquire_key, uint64_t& release_key) {
    return _AccessShared(acquire_key, release_key, [this](Picture& shared) { CopyToResource(shared); });
}

void VTextureD3D11::CopyTo(const std::shared_ptr<VTexture>& target) {
    const auto other = std::dynamic_pointer_cast<VTextureD3D11>(target);
    if (!other || other->_Surface->Format() != _Surface->Format()) return;

    const Picture picture = _Surface->Read();
    const VRect area = _Surface->Bounds();
    if (other->_IsLike(picture)) return other->_Surface->Assign(picture);
    // The intersection equals the whole area only if the target has room for it. 100 x 50 fits
    // into 200 x 200, but into 80 x 200 the intersection is 80 x 50 and nothing is copied.
    if (Platform::Intersection(area, other->_Surface->Bounds()) == area) other->_UpdateTexture(area, picture.Read());
}

void VTextureD3D11::CopyToResource(Picture& destination) {
    if (_IsLike(destination)) destination = _Surface->Read();
}

void VTextureD3D11::CopyFromResource(const Picture& source) {
    if (_IsLike(source)) _Surface->Assign(source);
}

void VTextureD3D11::SaveToFile(const std::string& path) {
    Platform::Surface bgra(Platform::PixelFormat::Bgra, GetSize());
    // Assigning to a BGRA surface converts a picture of any other format for the encoder.
    bgra.Assign(_Surface->Read());
    const auto bytes = Platform::EncodeJpeg(bgra.Read().Read());
    // Encoding comes before the file is opened, so a failure here leaves an existing file as it
    // was; opening it empties it.
    if (bytes.empty()) throw Exception("IWICBitmapFrameEncode::WriteSource", Platform::kResultFail, ZEL_HERE);

    const Owned<std::FILE, std::fclose> file(std::fopen(path.c_str(), "wbe"));
    if (!file) {
        // `errno` is read at once, before other calls can change it.
        const HRESULT result = Platform::ResultFromErrno(errno);
        throw Exception("IWICStream::InitializeFromFilename", result, ZEL_HERE);
    }
    // The flush brings out write errors, such as a full disk, while they can still be thrown. The
    // closing of the file by its owner reports nothing.
    if (std::fwrite(bytes.data(), bytes.size(), 1, file.get()) != 1 || std::fflush(file.get()) != 0) {
        const HRESULT result = Platform::ResultFromErrno(errno);
        throw Exception("IWICBitmapEncoder::Commit", result, ZEL_HERE);
    }
}

void VTextureD3D11::Defog() {
    if (GetFormat() != PixelFormat::BGRA) return;
    const Platform::View pixels = _Surface->Write();
    for (int y = 0; y < pixels.height; ++y) Platform::DefogRow(PixelRow(pixels, y), pixels.width);
}

void VTextureD3D11::Discard() {
    _Surface->Discard();
}

Platform::Blit VTextureD3D11::DescribeBlit() const {
    Platform::Blit blit{
        .filter = GetAccess() == VTextureAccess::SHARED ? Platform::Filter::Nearest : Platform::Filter::Linear,
        .ignore_alpha = GetFormat() == PixelFormat::BGRX,
        .gain = _Modulation};
    if (_BlendMode == BlendMode::None) return blit;
    blit.blend = Platform::Blend::Unpack(PackedBlend(_BlendMode));
    // A mode that is neither named nor a valid packed blend is found out only here, when the blit
    // is put together.
    if (!blit.blend) throw Exception("ID3D11Device::CreateBlendState", Platform::kResultInvalidArgument, ZEL_HERE);
    return blit;
}

bool VTextureD3D11::_IsLike(const Picture& picture) const {
    return picture.Format() == _Surface->Format() && VSize{picture.Width(), picture.Height()} == GetSize();
}

VRect VTextureD3D11::_Inside(const std::optional<VRect>& rect) const {
    const VRect area = rect.value_or(_Surface->Bounds());
    // A rectangle lies inside if clipping leaves it unchanged. In a texture 100 wide, one at x =
    // 90 of width 20 is clipped to 10 and so refused.
    if (area.Empty() || Platform::Intersection(area, _Surface->Bounds()) != area) {
        throw Exception("Rectangle is outside the texture", ErrorCode::InvalidParamError, ZEL_HERE);
    }
    return area;
}

// `rect` must have come through `_Inside`, and `pixels` must have its size and the surface's
// format.
void VTextureD3D11::_UpdateTexture(const VRect& rect, const Platform::ConstView& pixels) {
    CopyPixels(pixels, Crop(_Surface->Write(), rect));
}

bool VTextureD3D11::_AccessShared(uint64_t& acquire_key, uint64_t& release_key,
                                  const std::function<void(Picture&)>& use) {
    // Without a shared picture, `use` is not called and the keys stay as they are.
    return _Shared && _Shared->Access(acquire_key, release_key, kKeyedMutexTimeout, use);
}

}  // namespace ZEL::Render

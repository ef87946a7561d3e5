#include "zeldecoder/zel_decoder_texture.h"

#include "platform/graphics/shared_picture.h"
#include "zelcommon/zel_d3d11_utils.h"
#include "zelcommon/zel_exception.h"

namespace ZEL::Decoder {
namespace {

constexpr int kMaxTextureSize = 16384;

class VTextureD3D11 final : public VTexture {
public:
    explicit VTextureD3D11(const InitParameter& parameter) : _Format(parameter.format) {
        const auto fits = [](int size) { return size > 0 && size <= kMaxTextureSize; };
        const bool known_format = _Format == TextureFormat::Bgra || _Format == TextureFormat::Nv12;
        if (!known_format || !fits(parameter.width) || !fits(parameter.height)) {
            throw Exception("VTextureD3D11::ID3D11Device::CreateTexture2D", Platform::kResultInvalidArgument, ZEL_HERE);
        }
        const auto pixels = _Format == TextureFormat::Bgra ? Platform::PixelFormat::Bgra : Platform::PixelFormat::Nv12;
        _Texture = Platform::SharedPicture::Create(pixels, parameter.width, parameter.height);
    }

    void GetSize(int* width, int* height) const override {
        *width = _Texture->Width();
        *height = _Texture->Height();
    }
    TextureFormat GetFormat() const override { return _Format; }
    uint64_t GetSharedHandle() const override { return _Texture->Handle(); }

    bool UpdateFromFrame(const Frame& frame, uint64_t& acquire_key, uint64_t& release_key) override {
        return frame &&
               _Texture->Access(acquire_key, release_key, std::chrono::milliseconds::zero(),
                                [&](Platform::Picture& picture) { _Processor.Process(*frame.Get(), picture); });
    }

    void ConvertTo(const std::shared_ptr<VTexture>& target) override {
        const auto* other = dynamic_cast<VTextureD3D11*>(target.get());
        if (!other) throw Exception("Invalid d3d11 texture object", ErrorCode::InvalidObject, ZEL_HERE);
        _Processor.Process(_Texture->Unguarded(), other->_Texture->Unguarded());
    }

private:
    const TextureFormat _Format;
    std::shared_ptr<Platform::SharedPicture> _Texture;
    D3D11VideoProcessor _Processor;
};

}  // namespace

std::shared_ptr<VTexture> VTexture::CreateInstance(const std::shared_ptr<VDecoder>& decoder,
                                                   const InitParameter& parameter) {
    if (!decoder) throw Exception("Invalid d3d11 decoder object", ErrorCode::InvalidObject, ZEL_HERE);
    if (decoder->GetType() == DecoderType::Software) {
        throw Exception("Software decoder unsupported texture", ErrorCode::Unsupported, ZEL_HERE);
    }
    return std::make_shared<VTextureD3D11>(parameter);
}

}  // namespace ZEL::Decoder

#include "dirododiz/display/zel_frame_texture.h"

namespace ZEL {

bool FrameTexture::Update(const Frame& frame) {
    // Planar YUV is converted as it is drawn; everything else here and now.
    const bool planar = frame->format == AV_PIX_FMT_YUV420P;
    const auto format = planar ? Render::PixelFormat::IYUV : Render::PixelFormat::BGRA;
    const Platform::Size size{frame->width, frame->height};
    if (!_Texture || _Texture->GetFormat() != format || _Texture->GetSize() != size) {
        _Picture = {planar ? Platform::PixelFormat::I420 : Platform::PixelFormat::Bgra, size.width, size.height};
        _Texture = Render::VTexture::CreateInstance(
            _Renderer, {format, Render::VTextureAccess::STREAMING, size.width, size.height});
    }

    if (!_Converter.Convert(*frame.Get(), _Picture.Overwrite())) {
        _Texture.reset();
        return false;
    }
    _Texture->CopyFromResource(_Picture);
    return true;
}

}  // namespace ZEL

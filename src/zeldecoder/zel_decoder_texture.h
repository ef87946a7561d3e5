#pragma once

#include <cstdint>
#include <memory>

#include "zeldecoder/zel_decoder_video.h"

namespace ZEL::Decoder {

enum class TextureFormat : int32_t { Bgra = 1, Nv12 = 2 };

/// A texture that takes a decoder's pictures, and that renderers and encoders open by its shared handle.
/// The decoder's thread uses it.
class VTexture {
public:
    struct InitParameter {
        TextureFormat format = TextureFormat::Nv12;
        int width = 0;
        int height = 0;
    };

    /// Throws `Unsupported` for a software decoder, and a system `Exception` for an unknown format or an empty size.
    static std::shared_ptr<VTexture> CreateInstance(const std::shared_ptr<VDecoder>& decoder,
                                                    const InitParameter& parameter);
    virtual ~VTexture() = default;

    virtual void GetSize(int* width, int* height) const = 0;
    virtual TextureFormat GetFormat() const = 0;
    /// Valid for as long as the texture lives.
    virtual uint64_t GetSharedHandle() const = 0;

    /// Stretches a picture of any size and format over the texture, under its keyed mutex, and swaps the keys.
    /// Never waits: false, with nothing changed, when the mutex cannot be acquired with `acquire_key` at once.
    virtual bool UpdateFromFrame(const Frame& frame, uint64_t& acquire_key, uint64_t& release_key) = 0;

    /// Stretches this texture's picture over another's. Neither keyed mutex is taken, so nobody else may be using
    /// either texture. Throws `InvalidObject` unless `target` came from `CreateInstance`.
    virtual void ConvertTo(const std::shared_ptr<VTexture>& target) = 0;
};

}  // namespace ZEL::Decoder

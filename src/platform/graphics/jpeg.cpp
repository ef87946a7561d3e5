/*
 * Compresses pixels with TurboJPEG into a buffer that the library allocates, then copies the bytes
 * into a vector.
 */
#include "platform/graphics/jpeg.h"

#include <turbojpeg.h>

#include "platform/owned.h"

namespace ZEL::Platform {

std::vector<uint8_t> EncodeJpeg(const ConstView& pixels) {
    constexpr int kQuality = 90;
    const Owned<void, tjDestroy> encoder(tjInitCompress());
    if (!encoder) return {};

    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(encoder.get(), pixels.data[0], pixels.width, pixels.stride[0], pixels.height,
                                   TJPF_BGRX, &bytes, &size, TJSAMP_420, kQuality, 0);
    // Owned before the result is checked, so that a buffer left by a failed call is freed too.
    const Owned<unsigned char, tjFree> owner(bytes);
    if (result != 0) return {};
    return {bytes, bytes + size};
}

}  // namespace ZEL::Platform

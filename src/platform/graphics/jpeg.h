#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/picture.h"

namespace ZEL::Platform {

/// The bytes of a JPEG file of BGRA pixels, whose alpha is ignored. Empty when they cannot be encoded.
std::vector<uint8_t> EncodeJpeg(const ConstView& pixels);

}  // namespace ZEL::Platform

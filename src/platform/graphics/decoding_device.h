#pragma once

#include "platform/ffmpeg.h"

namespace ZEL::Platform {

/// FFmpeg's device for decoding on the graphics adapter with this index: CUDA on NVIDIA's, else VA-API. An index that
/// names no adapter stands for the first. Null for "Software", and when the driver is missing or refuses.
BufferRef OpenDecodingDevice(int device_index);

/// Whether the codec has a way to decode on this device.
bool CanDecodeOn(const AVCodec& codec, const AVBufferRef& device);

}  // namespace ZEL::Platform

/// The machine's own H.264 encoders: VA-API on a graphics adapter, and libx264.
#pragma once

#include <string>

#include "platform/codec/encoder_session.h"
#include "platform/system/result.h"

namespace ZEL::Platform {

/// Whether there is a transform on this render node; an empty one stands for the software transform.
bool HasTransform(const std::string& render_node);

/// Opens that transform in `session`, set for low latency: a picture's packet is ready when `Send` returns.
[[nodiscard]] HRESULT OpenTransform(EncoderSession& session, const std::string& render_node,
                                    const EncoderSettings& settings);

/// The result that stands for an error of an `EncoderSession`.
HRESULT ResultFromCodecError(int error);

}  // namespace ZEL::Platform

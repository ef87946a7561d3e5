#pragma once

#include "platform/graphics/convert.h"
#include "platform/graphics/picture.h"

namespace ZEL {

/// Copies one texture's picture into another of any size and format. One thread at a time uses it.
class D3D11VideoProcessor {
public:
    /// Stretches all of `input` over `output`, which keeps its size and format. When those are equal, the two share
    /// their pixels until one is written. Throws `InvalidObject` when either has no pixels.
    void Process(const Platform::Picture& input, Platform::Picture& output);

    /// The same from a decoded frame in memory. Throws `Unsupported` for a pixel format that cannot be read.
    void Process(const AVFrame& input, Platform::Picture& output);

private:
    Platform::Converter _Converter;
};

}  // namespace ZEL

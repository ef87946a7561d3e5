#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/shared_picture.h"
#include "platform/system/result.h"
#include "zelcommon/zel_d3d11_utils.h"
#include "zelcommon/zel_queue.h"
#include "zelencoder/zel_encoder_video.h"

namespace ZEL::Encoder {

/// One picture on its way to the encoder, with all that belongs to it.
struct Sample {
    Platform::Picture picture;  ///< NV12, of the stream's size.
    int64_t pts = 0;            ///< In the packets' time base.
    std::vector<uint8_t> sei;   ///< Empty without metadata.
};

/// Turns the shared textures' pictures into samples, and queues them between the caller and the encode thread.
class MFD3D11Manager {
public:
    /// A handle that names no texture leaves its place empty.
    MFD3D11Manager(const VEncoder::InitParameter& parameter, const AVCodecContext& stream);

    /// As `VEncoder::UpdateFrame`; fails when the record names no texture.
    [[nodiscard]] HRESULT UpdateTexture(const std::shared_ptr<TextureAttributes>& frame);

    /// Waits for a sample. Empty once the input has ended and none is left.
    std::optional<Sample> GetSample() { return _Samples.Pop(); }

    /// Both end the input. `Discard` also drops the samples that wait.
    void Quit() { _Samples.Close(); }
    void Discard();

private:
    const bool _Live;
    const AVRational _TimeBase;
    const AVRational _PacketTimeBase;
    std::vector<std::shared_ptr<Platform::SharedPicture>> _Textures;
    D3D11VideoProcessor _Processor;
    Platform::Picture _Nv12;
    BlockingQueue<Sample> _Samples;
};

}  // namespace ZEL::Encoder

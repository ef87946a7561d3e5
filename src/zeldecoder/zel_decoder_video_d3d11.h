#pragma once

#include "zeldecoder/zel_decoder_video.h"

namespace ZEL::Decoder {

/// Decodes on a graphics adapter, and in software whenever that adapter cannot take the stream.
class VDecoderD3D11 final : public VDecoder {
public:
    VDecoderD3D11(FrameSink sink, int device_index);

    DecoderType GetType() const override { return DecoderType::D3D11; }

private:
    void _InitHardware(AVCodecContext& context) override;
    Frame _Download(Frame frame) override;

    const BufferRef _Device;  ///< Null when there is none to be had.
};

}  // namespace ZEL::Decoder

#pragma once

#include "zelencoder/zel_encoder_video_threaded.h"

namespace ZEL::Encoder {

/// Encodes with one of the platform's transforms: constant bit rate, a key frame every second, low latency.
/// Its type is 3 with the software transform and 4 with a hardware one.
class VEncoderMediaFoundation final : public VEncoderThreaded {
public:
    /// Opens the transform of the record's vendor and adapter, or throws.
    explicit VEncoderMediaFoundation(const InitParameter& parameter);

    bool GetExtraData(SharedBuffer& header) const override;
    void UpdateFrame(const std::shared_ptr<TextureAttributes>& frame) override;

private:
    static Platform::EncoderSettings _InitSettings(const InitParameter& parameter);
    static Platform::EncoderSession _OpenTransform(const InitParameter& parameter);
};

}  // namespace ZEL::Encoder

#pragma once

#include "zelencoder/zel_encoder_video_threaded.h"

namespace ZEL::Encoder {

/// FFmpeg's hardware encoders for NVIDIA and AMD adapters, fed from system memory.
class VEncoderFFmpegHW final : public VEncoderThreaded {
public:
    /// Opens "h264_nvenc" or "h264_amf", as the record's vendor says, or throws.
    explicit VEncoderFFmpegHW(const InitParameter& parameter);
    /// The same with any of FFmpeg's H.264 encoders that takes NV12.
    VEncoderFFmpegHW(const InitParameter& parameter, const char* codec_name);

    void UpdateFrame(const std::shared_ptr<TextureAttributes>& frame) override { _UpdateTexture(frame); }

private:
    static void _FFMInitializeSharedTexture(const InitParameter& parameter);
    static Platform::EncoderSession _FFMInitializeEncoder(const InitParameter& parameter, const char* codec_name);
};

}  // namespace ZEL::Encoder

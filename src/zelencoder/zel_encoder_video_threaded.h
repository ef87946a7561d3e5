#pragma once

#include <atomic>

#include "platform/codec/encoder_session.h"
#include "zelcommon/zel_thread.h"
#include "zelencoder/zel_encoder_h264.h"
#include "zelencoder/zel_encoder_samples.h"
#include "zelencoder/zel_encoder_video.h"

namespace ZEL::Encoder {

/// All of an encoder but the choice and the opening of its codec: textures, queue and encode thread.
class VEncoderThreaded : public VEncoder {
public:
    ~VEncoderThreaded() override { Close(); }

    int GetType() const final { return _Type; }
    const AVCodecContext& GetCodecContext() const final { return _Codec.Context(); }
    void ForceKeyFrame() final { _Codec.SetForceKeyFrame(); }
    void SetBitRate(int bit_rate) final { _NewBitRate = bit_rate; }
    void Stop() final;
    void Close() final;

protected:
    /// Each encoder's own words. After a failure the stream goes on with the next picture.
    struct Diagnostics {
        void (*input_failed)(int error);
        void (*output_failed)(int error);
        const char* end_of_input = "";  ///< For standard output.
    };

    VEncoderThreaded(const InitParameter& parameter, int type, Platform::EncoderSession session,
                     Diagnostics diagnostics);

    /// The record's size and rates. Throws when the size is no picture's.
    static Platform::EncoderSettings _BasicSettings(const InitParameter& parameter);

    HRESULT _UpdateTexture(const std::shared_ptr<TextureAttributes>& frame) { return _Samples.UpdateTexture(frame); }
    SharedBuffer _SequenceHeader() const { return _Codec.SequenceHeader(); }

private:
    void _EncodeThread();
    void _OnOutputPacket(int input_result);
    void _TakeNewBitRate();

    const int _Type;
    const Diagnostics _Diagnostics;
    const PacketSink _Sink;
    H264Encoder _Codec;
    MFD3D11Manager _Samples;
    std::atomic<bool> _Closing = false;
    std::atomic<int> _NewBitRate = 0;  ///< 0 when there is none to take.
    Event _Ended;
    Thread _Thread;
};

}  // namespace ZEL::Encoder

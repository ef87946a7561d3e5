#pragma once

#include <cstdint>
#include <string>

#include "platform/ffmpeg.h"
#include "platform/graphics/picture.h"

namespace ZEL::Platform {

enum class RateControl { Constant = 0, PeakConstrained = 1, Unconstrained = 2, ConstantQp = 3 };

struct EncoderSettings {
    int width = 0;  ///< Both even.
    int height = 0;
    AVRational frame_rate{0, 0};
    RateControl rate_control = RateControl::Constant;
    int bit_rate = 0;      ///< Below 1, the encoder's own constant quality.
    int max_bit_rate = 0;  ///< The peak of `PeakConstrained`; at least the bit rate.
    int buffer_size = 0;   ///< Bits over which a rate or a peak is held; below 1, one second's.
    int qp = 26;           ///< For `ConstantQp`.
    int gop_size = 1;      ///< Pictures from one key frame to the next.
    int profile = FF_PROFILE_H264_MAIN;
    int min_qp = 1;
    int max_qp = 51;
};

/// One of FFmpeg's H.264 encoders, fed with NV12 pictures in memory. It makes no B-frames, so packets come in the
/// order of the pictures. One thread at a time uses it. Results are FFmpeg's: negative for a failure.
class EncoderSession {
public:
    /// With a `render_node`, pictures are uploaded to that VA-API device for the encoder.
    [[nodiscard]] int Open(const AVCodec& codec, const EncoderSettings& settings, Dictionary options,
                           const std::string& render_node = "");
    /// Opens what `other` was opened with, but for the bit rate. Its first picture is a key frame. Reads only what
    /// `other` was opened with, so another thread may go on using `other` meanwhile.
    [[nodiscard]] int OpenLike(const EncoderSession& other, int bit_rate);

    /// What the stream is, from `Open` on. The parameter sets are in its extra data, and need not be in the packets.
    const AVCodecContext& Context() const { return *_Context; }

    /// `number` rises from picture to picture, and comes back as the packet's `pts`.
    [[nodiscard]] int Send(const Picture& picture, int64_t number, bool key_frame);
    /// Ends the input, so that the pictures still inside come out.
    [[nodiscard]] int Drain() { return avcodec_send_frame(_Context.get(), nullptr); }
    /// `AVERROR(EAGAIN)` or `AVERROR_EOF` when no packet is ready.
    [[nodiscard]] int Receive(AVPacket& packet) { return avcodec_receive_packet(_Context.get(), &packet); }

private:
    void _Configure(const EncoderSettings& settings);
    void _SetRateControl(const EncoderSettings& settings);
    int _AttachDevice(const std::string& render_node);
    int _Upload(OwnedFrame& frame);

    CodecContext _Context;
    const AVCodec* _Codec = nullptr;
    EncoderSettings _Settings;
    Dictionary _Options;
    std::string _RenderNode;
};

}  // namespace ZEL::Platform

/*
 * Feeds NV12 pictures to an FFmpeg encoder, straight from memory or through VA-API surfaces when a
 * render node is given. `Open` builds the context, sets format and rate control, attaches the
 * device and opens the codec last, because later steps read or replace what earlier ones set. It
 * also keeps its arguments, from which `OpenLike` opens another session. `Send` wraps a picture,
 * uploads it if there is a device and then stamps it, so it needs a successful `Open` first.
 */
#include "platform/codec/encoder_session.h"

#include <algorithm>
#include <memory>
#include <tuple>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace ZEL::Platform {
namespace {

/// Encoders count in kilobits, and refuse none.
constexpr int kLowestBitRate = 1000;

/// A frame that shares the picture's pixels for as long as FFmpeg holds it.
OwnedFrame FrameOf(const Picture& picture) {
    OwnedFrame frame(Allocated(av_frame_alloc()));
    frame->format = AV_PIX_FMT_NV12;
    frame->width = picture.Width();
    frame->height = picture.Height();
    const ConstView view = picture.Read();
    for (int plane = 0; plane < 2; ++plane) {
        // `AVFrame` has no const pointers. The read-only flag on the buffer below tells FFmpeg not
        // to write to these pixels.
        frame->data[plane] = const_cast<uint8_t*>(view.data[plane]);
        frame->linesize[plane] = view.stride[plane];
    }

    // This copy of the picture lives on the heap until FFmpeg drops its last reference to the
    // buffer, which may be after `Send` has returned.
    auto share = std::make_unique<Picture>(picture);
    const auto release = [](void* opaque, uint8_t*) { delete static_cast<Picture*>(opaque); };
    // Spans from the first luma row to the end of the last chroma row, as chroma has half the
    // rows: for height 1080 the end is row 540 of plane 1. Both planes must lie in one block, luma
    // first.
    const size_t size = view.Row(1, view.height / 2) - view.data[0];
    frame->buf[0] = Allocated(av_buffer_create(frame->data[0], size, release, share.get(), AV_BUFFER_FLAG_READONLY));
    // Gives up ownership only once the buffer exists. If `Allocated` throws, `share` still frees
    // the copy; without this line it would be freed twice.
    std::ignore = share.release();
    return frame;
}

}  // namespace

int EncoderSession::Open(const AVCodec& codec, const EncoderSettings& settings, Dictionary options,
                         const std::string& render_node) {
    _Context.reset(Allocated(avcodec_alloc_context3(&codec)));
    _Codec = &codec;
    _Settings = settings;
    // `avcodec_open2` takes the entries it uses out of the dictionary it is given, so a full copy
    // is kept for `OpenLike`.
    _Options = options.Copy();
    _RenderNode = render_node;
    _Configure(settings);
    _SetRateControl(settings);
    if (!render_node.empty()) {
        // FFmpeg needs the frames context before the codec is opened, and `_AttachDevice` needs
        // the size and profile from `_Configure`.
        if (const int result = _AttachDevice(render_node); result < 0) return result;
    }
    return avcodec_open2(_Context.get(), &codec, options.Address());
}

int EncoderSession::OpenLike(const EncoderSession& other, int bit_rate) {
    EncoderSettings settings = other._Settings;
    settings.bit_rate = bit_rate;
    return Open(*other._Codec, settings, other._Options.Copy(), other._RenderNode);
}

int EncoderSession::Send(const Picture& picture, int64_t number, bool key_frame) {
    OwnedFrame frame = FrameOf(picture);
    if (_Context->hw_frames_ctx) {
        if (const int result = _Upload(frame); result < 0) return result;
    }
    // Stamped after the upload, since `_Upload` puts a new frame in place of the old one and
    // carries over the pixels, not these fields.
    frame->pts = number;
    frame->pict_type = key_frame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    return avcodec_send_frame(_Context.get(), frame.get());
}

void EncoderSession::_Configure(const EncoderSettings& settings) {
    AVCodecContext& context = *_Context;
    context.width = settings.width;
    context.height = settings.height;
    context.pix_fmt = AV_PIX_FMT_NV12;
    context.sample_aspect_ratio = {1, 1};
    // What `Converter` makes. Players would take an unmarked picture of this size for BT.709.
    context.colorspace = AVCOL_SPC_SMPTE170M;
    context.color_range = AVCOL_RANGE_MPEG;

    context.framerate = settings.frame_rate;
    // One tick is one picture, so `Send` can use the picture's number as its time: at 50/1 the
    // tick is 1/50 s.
    context.time_base = av_inv_q(settings.frame_rate);
    context.gop_size = std::max(settings.gop_size, 1);
    context.max_b_frames = 0;
    context.profile = settings.profile;
    context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

void EncoderSession::_SetRateControl(const EncoderSettings& settings) {
    AVCodecContext& context = *_Context;
    // Clears any default rate of the context, so that constant QP and a rate below 1 are not held
    // to it.
    context.bit_rate = 0;
    if (settings.rate_control == RateControl::ConstantQp) {
        // Equal bounds leave the encoder no room to vary the quantiser.
        context.qmin = context.qmax = context.global_quality = settings.qp;
        return;
    }
    context.qmin = settings.min_qp;
    context.qmax = settings.max_qp;
    if (settings.bit_rate < 1) return;

    const int bit_rate = std::max(settings.bit_rate, kLowestBitRate);
    context.bit_rate = context.bit_rate_tolerance = bit_rate;
    if (settings.rate_control == RateControl::Unconstrained) return;

    const bool constant = settings.rate_control == RateControl::Constant;
    context.rc_min_rate = constant ? bit_rate : 0;
    // The peak never falls below the rate itself: a rate of 4000000 with a maximum of 3000000
    // gives a peak of 4000000.
    context.rc_max_rate = constant ? bit_rate : std::max(settings.max_bit_rate, bit_rate);
    context.rc_buffer_size = settings.buffer_size >= 1 ? settings.buffer_size : bit_rate;
    // The buffer starts three quarters full, so 4000000 bits give 3000000. The product is taken in
    // 64 bits, as three times a size above 715827882 would overflow an `int`.
    context.rc_initial_buffer_occupancy = static_cast<int>(int64_t{context.rc_buffer_size} * 3 / 4);
}

int EncoderSession::_AttachDevice(const std::string& render_node) {
    AVBufferRef* created = nullptr;
    const int result = av_hwdevice_ctx_create(&created, AV_HWDEVICE_TYPE_VAAPI, render_node.c_str(), nullptr, 0);
    // Owned before the result is checked, so every way out releases it. The frames context takes
    // its own reference to the device, which outlasts this one.
    const BufferRef device(created);
    if (result < 0) return result;

    // Replaces the NV12 that `_Configure` set: the encoder now receives surfaces, and NV12 remains
    // as their `sw_format`.
    _Context->pix_fmt = AV_PIX_FMT_VAAPI;
    // VA-API knows the baseline profile in this form only.
    if (_Context->profile == FF_PROFILE_H264_BASELINE) _Context->profile = FF_PROFILE_H264_CONSTRAINED_BASELINE;
    _Context->hw_frames_ctx = Allocated(av_hwframe_ctx_alloc(device.get()));
    auto& frames = *reinterpret_cast<AVHWFramesContext*>(_Context->hw_frames_ctx->data);
    frames.format = AV_PIX_FMT_VAAPI;
    frames.sw_format = AV_PIX_FMT_NV12;
    frames.width = _Context->width;
    frames.height = _Context->height;
    return av_hwframe_ctx_init(_Context->hw_frames_ctx);
}

int EncoderSession::_Upload(OwnedFrame& frame) {
    OwnedFrame surface(Allocated(av_frame_alloc()));
    int result = av_hwframe_get_buffer(_Context->hw_frames_ctx, surface.get(), 0);
    if (result >= 0) result = av_hwframe_transfer_data(surface.get(), frame.get(), 0);
    // The frame is replaced even after a failure, so the caller must check the result before using
    // it. The replaced frame gives up its hold on the picture.
    frame = std::move(surface);
    return result;
}

}  // namespace ZEL::Platform

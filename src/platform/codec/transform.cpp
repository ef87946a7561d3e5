/*
 * Chooses between libx264 and FFmpeg's VA-API encoder by whether the render node is empty, and
 * opens a session with options for low latency. FFmpeg's errors are reduced to the few results
 * that callers handle.
 */
#include "platform/codec/transform.h"

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace ZEL::Platform {
namespace {

const AVCodec* FindCodec(const std::string& render_node) {
    // Null when the linked FFmpeg was built without that encoder, which both callers check.
    return avcodec_find_encoder_by_name(render_node.empty() ? "libx264" : "h264_vaapi");
}

Dictionary LowLatencyOptions(const std::string& render_node) {
    if (render_node.empty()) return {{"preset", "veryfast"}, {"tune", "zerolatency"}, {"forced-idr", "1"}};
    return {{"async_depth", "1"}};
}

}  // namespace

bool HasTransform(const std::string& render_node) {
    if (!FindCodec(render_node)) return false;
    if (render_node.empty()) return true;
    AVBufferRef* created = nullptr;
    const int result = av_hwdevice_ctx_create(&created, AV_HWDEVICE_TYPE_VAAPI, render_node.c_str(), nullptr, 0);
    // The device is opened only as a test, and closes again on return.
    const BufferRef device(created);
    return result >= 0;
}

HRESULT OpenTransform(EncoderSession& session, const std::string& render_node, const EncoderSettings& settings) {
    const AVCodec* codec = FindCodec(render_node);
    if (!codec) return kResultNotImplemented;
    return ResultFromCodecError(session.Open(*codec, settings, LowLatencyOptions(render_node), render_node));
}

HRESULT ResultFromCodecError(int error) {
    if (error >= 0) return kResultOk;
    if (error == AVERROR(EINVAL)) return kResultInvalidArgument;
    if (error == AVERROR(ENOMEM)) return kResultOutOfMemory;
    return kResultFail;
}

}  // namespace ZEL::Platform

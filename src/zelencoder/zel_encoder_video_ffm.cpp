/*
 * Opens an FFmpeg hardware encoder by name and hands the session to the threaded base, which does
 * the encoding. The options depend on the vendor, while size and rates come from `_BasicSettings`.
 * Shared handles are checked last, once the base is complete.
 */
#include "zelencoder/zel_encoder_video_ffm.h"

#include <cmath>

#include "platform/system/process.h"
#include "zelcommon/zel_exception.h"

namespace ZEL::Encoder {
namespace {

Dictionary OptionsFor(Vendor vendor) {
    if (vendor == Vendor::Amd) {
        return {{"usage", "lowlatency"}, {"profile", "main"}, {"quality", "speed"}, {"rc", "cbr"}};
    }
    return {{"profile", "main"}, {"rc", "cbr"}, {"cbr", "true"}, {"forced-idr", "1"}};
}

void PrintError(int error) {
    Platform::WriteText(stderr, "Error during encoding. Error code: " + AvErrorText(error) + "\n");
}

}  // namespace

VEncoderFFmpegHW::VEncoderFFmpegHW(const InitParameter& parameter)
    : VEncoderFFmpegHW(parameter, parameter.vendor == Vendor::Amd ? "h264_amf" : "h264_nvenc") {}

// The session is opened while the base's arguments are evaluated, so a failure there leaves no
// thread behind. If the handle check in the body throws, the base is already built, and its
// destructor ends the encode thread.
VEncoderFFmpegHW::VEncoderFFmpegHW(const InitParameter& parameter, const char* codec_name)
    : VEncoderThreaded(parameter, parameter.type, _FFMInitializeEncoder(parameter, codec_name),
                       {PrintError, PrintError}) {
    _FFMInitializeSharedTexture(parameter);
}

void VEncoderFFmpegHW::_FFMInitializeSharedTexture(const InitParameter& parameter) {
    for (const uint64_t handle : parameter.shared_handles) {
        // A zero handle is an empty place, not an error. The picture opened here is only a test
        // and is let go at once; the sample queue's owner opens its own.
        if (handle == 0 || Platform::SharedPicture::Open(handle)) continue;
        throw Exception("VEncoderFFmpegHW::_FFMInitializeSharedTexture", Platform::kResultInvalidArgument, ZEL_HERE);
    }
}

Platform::EncoderSession VEncoderFFmpegHW::_FFMInitializeEncoder(const InitParameter& parameter,
                                                                 const char* codec_name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
    if (!codec) throw Exception("Could not find encoder h264_nvenc", ErrorCode::AVCodecError, ZEL_HERE);

    Platform::EncoderSettings settings = _BasicSettings(parameter);
    // One key frame a second, rounded to the nearest picture: 30000/1001 gives 30.
    settings.gop_size = static_cast<int>(std::lround(av_q2d(settings.frame_rate)));

    Platform::EncoderSession session;
    if (const int result = session.Open(*codec, settings, OptionsFor(parameter.vendor)); result < 0) {
        throw Exception(
            Format("Failed to open encode codec. Error code: %d, desc: %s", result, AvErrorText(result).c_str()),
            ErrorCode::AVCodecError, ZEL_HERE);
    }
    return session;
}

}  // namespace ZEL::Encoder

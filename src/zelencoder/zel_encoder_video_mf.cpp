/*
 * Opens the platform transform that fits the vendor and adapter, and reports its settings and
 * failures to the log. `_OpenTransform` looks up a descriptor, builds the settings, logs them and
 * opens the session, all before the base class starts its thread. The failure handlers passed to
 * the base run on that thread and turn FFmpeg error codes into `HRESULT` values for the log.
 * Sequence headers and pictures pass through the base, with its results turned into a flag or an
 * exception.
 */
#include "zelencoder/zel_encoder_video_mf.h"

#include "platform/codec/transform.h"
#include "platform/system/process.h"
#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"
#include "zelencoder/zel_encoder_catalogue.h"

namespace ZEL::Encoder {
namespace {

constexpr int kTypeSoftware = 3;
constexpr int kTypeHardware = 4;

void MFLog(const std::string& text) {
    LogError("[Media Foundation encoder]: %s", text.c_str());
}

void LogFailure(const char* call, HRESULT result) {
    MFLog(Format("%s failed,  %s (0x%08x)", call, Platform::ResultText(result).c_str(), static_cast<unsigned>(result)));
}

void OnInputFailed(int error) {
    LogFailure("ProcessInput(sample)", Platform::ResultFromCodecError(error));
    Platform::WriteText(stderr, "input failed...\n");
}

void OnOutputFailed(int error) {
    LogFailure("transform->ProcessOutput()", Platform::ResultFromCodecError(error));
}

/// Logs what goes into the transform, or what is to come out of it.
void DumpMediaType(const Platform::EncoderSettings& settings, bool output) {
    // Name and value are text for the log only; the transform gets its settings through
    // `Platform::OpenTransform`. `output_only` marks attributes that are left out when the input
    // type is listed.
    struct Attribute {
        const char* name;
        std::string value;
        bool output_only = false;
    };
    const Attribute attributes[] = {
        {"MF_MT_MAJOR_TYPE", "MFMediaType_Video"},
        {"MF_MT_SUBTYPE", output ? "MFVideoFormat_H264" : "MFVideoFormat_NV12"},
        {"MF_MT_FRAME_SIZE", Format("%d x %d", settings.width, settings.height)},
        {"MF_MT_FRAME_RATE", Format("%d x %d", settings.frame_rate.num, settings.frame_rate.den)},
        {"MF_MT_AVG_BITRATE", std::to_string(settings.bit_rate), true},
        {"MF_MT_INTERLACE_MODE", "2"},
        {"MF_MT_PIXEL_ASPECT_RATIO", "1 x 1"},
        {"MF_MT_MPEG2_LEVEL", "4294967295", true},
        {"MF_MT_MPEG2_PROFILE", std::to_string(settings.profile), true},
    };
    MFLog(Format("  Setting %s type to transform:", output ? "output" : "input"));
    for (const auto& attribute : attributes) {
        // The output listing has every row; the input listing lacks bit rate, level and profile.
        if (output || !attribute.output_only) MFLog(Format("    %s: %s", attribute.name, attribute.value.c_str()));
    }
}

// 1 and anything above 3 give main, 2 gives high, and 0, 3 and negative values give baseline.
int MapProfile(int profile) {
    if (profile == 1 || profile > 3) return FF_PROFILE_H264_MAIN;
    return profile == 2 ? FF_PROFILE_H264_HIGH : FF_PROFILE_H264_BASELINE;
}

}  // namespace

VEncoderMediaFoundation::VEncoderMediaFoundation(const InitParameter& parameter)
    : VEncoderThreaded(parameter, parameter.vendor == Vendor::Software ? kTypeSoftware : kTypeHardware,
                       _OpenTransform(parameter), {OnInputFailed, OnOutputFailed, "GetMFSample failed.\n"}) {}

// `header` is left untouched when there is no sequence header yet. The local copy is tested and
// then moved, so both steps see the same buffer even if the encode thread publishes another
// meanwhile.
bool VEncoderMediaFoundation::GetExtraData(SharedBuffer& header) const {
    SharedBuffer copy = _SequenceHeader();
    if (!copy) return false;
    header = std::move(copy);
    return true;
}

// A texture that was busy counts as success, so it does not throw; a record that names no texture
// does.
void VEncoderMediaFoundation::UpdateFrame(const std::shared_ptr<TextureAttributes>& frame) {
    if (const HRESULT result = _UpdateTexture(frame); result < 0) {
        throw Exception("MFD3D11Manager::UpdateTexture", result, ZEL_HERE);
    }
}

Platform::EncoderSettings VEncoderMediaFoundation::_InitSettings(const InitParameter& parameter) {
    Platform::EncoderSettings settings = _BasicSettings(parameter);
    // Integer division cuts the fraction off: 30000/1001 gives a group of 29 pictures, and 25/1
    // gives 25.
    settings.gop_size = settings.frame_rate.num / settings.frame_rate.den;
    settings.profile = MapProfile(parameter.profile);
    return settings;
}

Platform::EncoderSession VEncoderMediaFoundation::_OpenTransform(const InitParameter& parameter) {
    const MF::EncoderDescriptor* descriptor =
        MFInititlizer::Instance().Select(parameter.vendor, Platform::GraphicsAdapterAt(parameter.device_index));
    if (!descriptor) {
        throw Exception("MF encoder not support device, device index: " + std::to_string(parameter.device_index),
                        ErrorCode::Unsupported, ZEL_HERE);
    }

    // Throws for a size below 2 x 2, before anything is opened.
    const Platform::EncoderSettings settings = _InitSettings(parameter);
    MFLog(Format("Activating encoder: %s", descriptor->type_name));
    DumpMediaType(settings, true);
    DumpMediaType(settings, false);

    Platform::EncoderSession session;
    // The empty `render_node` of the software descriptor is passed on as it is. The exception
    // below makes `CreateInstance` fall back to software when a hardware transform was tried.
    if (const HRESULT result = Platform::OpenTransform(session, descriptor->render_node, settings); result < 0) {
        LogFailure("transform->SetOutputType(0, outputType.Get(), 0)", result);
        throw Exception("H264Encoder initialize failed", ErrorCode::Unsupported, ZEL_HERE);
    }
    return session;
}

}  // namespace ZEL::Encoder

/*
 * Picks an encoder by the vendor of the chosen adapter and falls back to the software transform.
 * `CreateInstance` settles the index and the vendor first, because both the choice and the
 * encoders' constructors read them from the parameter record. A hardware encoder reports that it
 * cannot open by throwing from its constructor, which `TryHardware` turns into null.
 */
#include "zelencoder/zel_encoder_video.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"
#include "zelencoder/zel_encoder_video_ffm.h"
#include "zelencoder/zel_encoder_video_mf.h"

namespace ZEL::Encoder {
namespace {

/// Null when the vendor has no encoder or it will not open.
std::shared_ptr<VEncoder> TryHardware(const VEncoder::InitParameter& parameter) {
    try {
        if (parameter.vendor == Vendor::Software || parameter.vendor == Vendor::Generic) return nullptr;
        if (parameter.vendor == Vendor::Intel) return std::make_shared<VEncoderMediaFoundation>(parameter);
        return std::make_shared<VEncoderFFmpegHW>(parameter);
    } catch (const Exception&) {
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<VEncoder> VEncoder::CreateInstance(InitParameter parameter,
                                                   const std::vector<Platform::GraphicsAdapter>& adapters) {
    // An index of -1 becomes 0, which still throws below when the adapter list is empty.
    parameter.device_index = std::max(parameter.device_index, 0);
    if (parameter.device_index >= std::ssize(adapters)) {
        throw Exception("MF encoder not support device, adapters size: " + std::to_string(adapters.size()),
                        ErrorCode::Unsupported, ZEL_HERE);
    }
    for (int index = 0; const auto& adapter : adapters) {
        LogInfo("adapter index: %d, desc: %s", index++, adapter.description.c_str());
    }

    // Overwrites whatever vendor the caller has set.
    parameter.vendor = adapters[parameter.device_index].vendor;
    if (auto encoder = TryHardware(parameter)) return encoder;

    LogInfo("no hardware encoder, use software encoder, device index: %d", parameter.device_index);
    parameter.vendor = Vendor::Software;
    // Outside any `try`, so a failure of this last choice reaches the caller.
    return std::make_shared<VEncoderMediaFoundation>(parameter);
}

void VEncoder::UpdateDecodedFrame(const Frame& /*frame*/) {
    throw std::logic_error("The method or operation is not implemented.");
}

}  // namespace ZEL::Encoder

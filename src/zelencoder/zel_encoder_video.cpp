#include "zelencoder/zel_encoder_video.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_log.h"
#include "zelencoder/zel_encoder_video_ffm.h"
#include "zelencoder/zel_encoder_video_mf.h"

namespace ZEL::Encoder {
namespace {

struct VendorNames {
    Vendor vendor;
    std::array<std::string_view, 3> spellings;
};

constexpr VendorNames kVendors[] = {
    {Vendor::Intel, {"Intel", "intel", "INTEL"}},
    {Vendor::Nvidia, {"Nvidia", "nvidia", "NVIDIA"}},
    {Vendor::Amd, {"Amd", "amd", "AMD"}},
};

/// Null when the vendor has no encoder or it will not open.
std::shared_ptr<VEncoder> TryHardware(const VEncoder::InitParameter& parameter) {
    try {
        if (parameter.vendor == Vendor::Software) return nullptr;
        if (parameter.vendor == Vendor::Intel) return std::make_shared<VEncoderMediaFoundation>(parameter);
        return std::make_shared<VEncoderFFmpegHW>(parameter);
    } catch (const Exception&) {
        return nullptr;
    }
}

}  // namespace

Vendor VendorOf(std::string_view description) {
    for (const auto& names : kVendors) {
        for (const auto spelling : names.spellings) {
            if (description.find(spelling) != std::string_view::npos) return names.vendor;
        }
    }
    return Vendor::Software;
}

std::shared_ptr<VEncoder> VEncoder::CreateInstance(InitParameter parameter,
                                                   const std::map<int, std::string>& adapters) {
    parameter.device_index = std::max(parameter.device_index, 0);
    if (!adapters.contains(parameter.device_index)) {
        throw Exception("MF encoder not support device, adapters size: " + std::to_string(adapters.size()),
                        ErrorCode::Unsupported, ZEL_HERE);
    }
    for (const auto& [index, description] : adapters) {
        LogInfo("adapter index: %d, desc: %s", index, description.c_str());
    }

    parameter.vendor = VendorOf(adapters.at(parameter.device_index));
    if (auto encoder = TryHardware(parameter)) return encoder;

    LogInfo("no hardware encoder, use software encoder, device index: %d", parameter.device_index);
    parameter.vendor = Vendor::Software;
    return std::make_shared<VEncoderMediaFoundation>(parameter);
}

void VEncoder::UpdateDecodedFrame(const Frame& /*frame*/) {
    throw std::logic_error("The method or operation is not implemented.");
}

}  // namespace ZEL::Encoder

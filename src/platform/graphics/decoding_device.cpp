/*
 * Opens an FFmpeg hardware device for an adapter index and checks whether a codec can use such a
 * device. NVIDIA adapters are tried with CUDA first; if that fails, they go on to VA-API like the
 * rest.
 */
#include "platform/graphics/decoding_device.h"

#include <algorithm>

#include "platform/graphics/adapters.h"

namespace ZEL::Platform {
namespace {

bool IsNvidia(const GraphicsAdapter& adapter) {
    return adapter.vendor == Vendor::Nvidia;
}

BufferRef CreateDevice(AVHWDeviceType type, const std::string& name) {
    AVBufferRef* device = nullptr;
    // On failure FFmpeg leaves the pointer null, so the empty reference reports it.
    av_hwdevice_ctx_create(&device, type, name.c_str(), nullptr, 0);
    return BufferRef(device);
}

}  // namespace

BufferRef OpenDecodingDevice(int device_index) {
    const auto& adapters = GraphicsAdapters();
    const bool exists = device_index >= 0 && device_index < std::ssize(adapters);
    // The list ends with the software adapter, so there is always a first entry.
    const auto adapter = adapters.begin() + (exists ? device_index : 0);
    if (adapter->render_node.empty()) return nullptr;

    if (IsNvidia(*adapter)) {
        // CUDA counts only NVIDIA's devices: after Intel and NVIDIA, a second NVIDIA adapter at
        // index 2 gets ordinal 1.
        const auto cuda_ordinal = std::count_if(adapters.begin(), adapter, IsNvidia);
        if (auto device = CreateDevice(AV_HWDEVICE_TYPE_CUDA, std::to_string(cuda_ordinal))) return device;
    }
    return CreateDevice(AV_HWDEVICE_TYPE_VAAPI, adapter->render_node);
}

bool CanDecodeOn(const AVCodec& codec, const AVBufferRef& device) {
    const AVHWDeviceType type = reinterpret_cast<const AVHWDeviceContext*>(device.data)->type;
    for (int index = 0; const AVCodecHWConfig* config = avcodec_get_hw_config(&codec, index); ++index) {
        // A codec may list a device type with another setup method, so both must match.
        if (config->device_type == type && (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) return true;
    }
    return false;
}

}  // namespace ZEL::Platform

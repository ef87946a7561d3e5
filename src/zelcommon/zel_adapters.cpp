#include "zelcommon/zel_adapters.h"

#include <zel/gpu_utils.h>

#include "platform/graphics/adapters.h"
#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

std::map<int, std::string> BuildAdapterMap() {
    std::map<int, std::string> adapters;
    for (const auto& adapter : Platform::GraphicsAdapters()) {
        const int index = static_cast<int>(adapters.size());
        LogInfo("------> device index: %d, description: %s", index, adapter.description.c_str());
        adapters[index] = adapter.description;
    }
    return adapters;
}

}  // namespace

const std::map<int, std::string>& GetAdapterMap() {
    static const auto& adapters = *new auto(BuildAdapterMap());
    return adapters;
}

int PreferNvidiaAdapter(int requested, const std::map<int, std::string>& adapters) {
    for (const auto& [index, description] : adapters) {
        for (const char* spelling : {"NVIDIA", "nvidia", "Nvidia"}) {
            if (description.find(spelling) != description.npos) return index;
        }
    }
    return requested;
}

int ChooseAdapter(int requested) {
    const auto& adapters = GetAdapterMap();
    const int nvidia = PreferNvidiaAdapter(-1, adapters);
    const int index = nvidia >= 0 ? nvidia : requested;
    const auto found = adapters.find(index);
    LogInfo("%s, device index: %d, device description: %s",
            nvidia >= 0 ? "use nvidia gpu" : "haven't find nvidia gpu, use select gpu", index,
            found == adapters.end() ? "" : found->second.c_str());
    return index;
}

GPUUtils::GPUUtils() : _Adapters(GetAdapterMap()) {}

GPUUtils::~GPUUtils() = default;

int GPUUtils::GetGPUCount() {
    return static_cast<int>(_Adapters.size());
}

std::map<int, std::string> GPUUtils::GetGpuMap() {
    return _Adapters;
}

char* GPUUtils::GetGPUDescription(int index) {
    const auto found = _Adapters.find(index);
    return found == _Adapters.end() ? nullptr : found->second.data();
}

}  // namespace ZEL

/*
 * Numbers the graphics adapters in the order the platform lists them and picks one, preferring
 * NVIDIA. The map and the search both count from that order, so an index from one is valid in the
 * other as long as the list does not change.
 */
#include "zelcommon/zel_adapters.h"

#include <algorithm>

#include <zel/gpu_utils.h>

#include "platform/graphics/adapters.h"
#include "zelcommon/zel_log.h"

namespace ZEL {
namespace {

std::map<int, std::string> BuildAdapterMap() {
    std::map<int, std::string> adapters;
    for (const auto& adapter : Platform::GraphicsAdapters()) {
        // The size before insertion is the next free index, so the keys run from 0 without gaps.
        const int index = static_cast<int>(adapters.size());
        LogInfo("------> device index: %d, description: %s", index, adapter.description.c_str());
        adapters[index] = adapter.description;
    }
    return adapters;
}

}  // namespace

const std::map<int, std::string>& GetAdapterMap() {
    // Never destroyed, so references to the map stay valid while the process exits.
    static const auto& adapters = *new auto(BuildAdapterMap());
    return adapters;
}

int PreferNvidiaAdapter(int requested, const std::vector<Platform::GraphicsAdapter>& adapters) {
    const auto nvidia = std::find_if(adapters.begin(), adapters.end(), [](const Platform::GraphicsAdapter& adapter) {
        return adapter.vendor == Platform::Vendor::Nvidia;
    });
    return nvidia == adapters.end() ? requested : static_cast<int>(nvidia - adapters.begin());
}

int ChooseAdapter(int requested) {
    const auto& adapters = GetAdapterMap();
    // No adapter has index -1, so a negative result can only mean that no NVIDIA adapter was
    // found.
    const int nvidia = PreferNvidiaAdapter(-1);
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
    // The pointer reaches into this object's own copy of the map, so it must not be used after the
    // object is gone.
    return found == _Adapters.end() ? nullptr : found->second.data();
}

}  // namespace ZEL

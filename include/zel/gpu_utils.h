#pragma once

#include <map>
#include <string>

#include <zel/export.h>

namespace ZEL {

/// A copy of the list of graphics adapters. Their numbers are the `device_index` of the players and the transcoder.
/// The last adapter is always "Software", so index 0 works on every machine.
class ZEL_API GPUUtils {
public:
    GPUUtils();
    ~GPUUtils();
    GPUUtils(const GPUUtils&) = default;
    GPUUtils& operator=(const GPUUtils&) = default;

    int GetGPUCount();
    std::map<int, std::string> GetGpuMap();

    /// Null when there is no such adapter. The text lives as long as this object.
    char* GetGPUDescription(int index);

private:
    std::map<int, std::string> _Adapters;
};

}  // namespace ZEL

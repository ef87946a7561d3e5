#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZEL::Platform {

struct GraphicsAdapter {
    std::string description;  ///< Begins with the vendor's name: "NVIDIA", "AMD", "Intel".
    std::string render_node;  ///< The device file, such as "/dev/dri/renderD128"; empty for "Software".
};

/// The DRM render nodes in the order of their numbers, then always the adapter "Software".
std::vector<GraphicsAdapter> ListGraphicsAdapters(const std::filesystem::path& drm_class = "/sys/class/drm");

/// The adapter with this device index in the list as it was first seen; "Software" when there is none.
const GraphicsAdapter& GraphicsAdapterAt(int index);

/// The list as it was first seen.
const std::vector<GraphicsAdapter>& GraphicsAdapters();

}  // namespace ZEL::Platform

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZEL::Platform {

/// Whose encoders an adapter has. The numbers of the first four are those of the encoder tables.
enum class Vendor { Software = 0, Intel = 1, Nvidia = 2, Amd = 3, Generic = 4 };

struct GraphicsAdapter {
    std::string description;  ///< Begins with the vendor's name: "NVIDIA", "AMD", "Intel".
    std::string render_node;  ///< The device file, such as "/dev/dri/renderD128"; empty for "Software".
    /// From the PCI id. Read this, not the description, which is for people. `Generic` for a vendor that the engine
    /// has no hardware encoder for.
    Vendor vendor = Vendor::Software;
};

/// The DRM render nodes in the order of their numbers, then always the adapter "Software".
std::vector<GraphicsAdapter> ListGraphicsAdapters(const std::filesystem::path& drm_class = "/sys/class/drm");

/// The adapter with this device index in the list as it was first seen; "Software" when there is none.
const GraphicsAdapter& GraphicsAdapterAt(int index);

/// The list as it was first seen.
const std::vector<GraphicsAdapter>& GraphicsAdapters();

}  // namespace ZEL::Platform

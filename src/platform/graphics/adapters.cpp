#include "platform/graphics/adapters.h"

#include <algorithm>
#include <fstream>

namespace ZEL::Platform {
namespace {

std::string FirstWord(const std::filesystem::path& file) {
    std::string word;
    std::ifstream(file) >> word;
    return word;
}

std::string VendorName(const std::string& pci_id) {
    if (pci_id == "0x10de") return "NVIDIA";
    if (pci_id == "0x1002") return "AMD";
    if (pci_id == "0x8086") return "Intel";
    return "Generic";
}

}  // namespace

std::vector<GraphicsAdapter> ListGraphicsAdapters(const std::filesystem::path& drm_class) {
    std::vector<std::string> nodes;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(drm_class, error), end; entry != end; entry.increment(error)) {
        if (auto name = entry->path().filename().string(); name.starts_with("renderD")) nodes.push_back(name);
    }
    std::sort(nodes.begin(), nodes.end());

    std::vector<GraphicsAdapter> adapters;
    adapters.reserve(nodes.size() + 1);
    for (const auto& node : nodes) {
        std::string name = VendorName(FirstWord(drm_class / node / "device/vendor"));
        adapters.push_back({name.append(" graphics (").append(node).append(")"), "/dev/dri/" + node});
    }
    adapters.push_back({"Software", ""});
    return adapters;
}

const std::vector<GraphicsAdapter>& GraphicsAdapters() {
    static const auto& adapters = *new auto(ListGraphicsAdapters());
    return adapters;
}

const GraphicsAdapter& GraphicsAdapterAt(int index) {
    const auto& adapters = GraphicsAdapters();
    return index >= 0 && index < std::ssize(adapters) ? adapters[index] : adapters.back();
}

}  // namespace ZEL::Platform

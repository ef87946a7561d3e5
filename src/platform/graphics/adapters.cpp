/*
 * Lists the DRM render nodes as adapters, taking each one's vendor from the PCI id in its
 * `device/vendor` file. The software adapter closes the list, so it is never empty, and the lookup
 * by index relies on that. `GraphicsAdapters` builds the list on its first call and keeps it, so
 * an index goes on meaning the same adapter.
 */
#include "platform/graphics/adapters.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace ZEL::Platform {
namespace {

// Empty when the file cannot be read; that matches no known id, so the vendor becomes `Generic`.
std::string FirstWord(const std::filesystem::path& file) {
    std::string word;
    std::ifstream(file) >> word;
    return word;
}

struct KnownVendor {
    std::string_view pci_id;
    Vendor vendor;
    const char* name;
};

constexpr KnownVendor kVendors[] = {
    {"0x10de", Vendor::Nvidia, "NVIDIA"},
    {"0x1002", Vendor::Amd, "AMD"},
    {"0x8086", Vendor::Intel, "Intel"},
};
constexpr KnownVendor kGeneric{"", Vendor::Generic, "Generic"};

const KnownVendor& VendorOf(std::string_view pci_id) {
    const auto known = std::find_if(std::begin(kVendors), std::end(kVendors),
                                    [&](const KnownVendor& vendor) { return vendor.pci_id == pci_id; });
    return known == std::end(kVendors) ? kGeneric : *known;
}

}  // namespace

std::vector<GraphicsAdapter> ListGraphicsAdapters(const std::filesystem::path& drm_class) {
    std::vector<std::string> nodes;
    std::error_code error;
    // A directory that cannot be opened gives the end iterator instead of throwing, which leaves
    // only the software adapter.
    for (std::filesystem::directory_iterator entry(drm_class, error), end; entry != end; entry.increment(error)) {
        if (auto name = entry->path().filename().string(); name.starts_with("renderD")) nodes.push_back(name);
    }
    // Directories are read in no set order, and an adapter's index is its place here.
    std::sort(nodes.begin(), nodes.end());

    std::vector<GraphicsAdapter> adapters;
    adapters.reserve(nodes.size() + 1);
    for (const auto& node : nodes) {
        const KnownVendor& vendor = VendorOf(FirstWord(drm_class / node / "device/vendor"));
        std::string name = vendor.name;
        adapters.push_back({name.append(" graphics (").append(node).append(")"), "/dev/dri/" + node, vendor.vendor});
    }
    adapters.push_back({"Software", "", Vendor::Software});
    return adapters;
}

const std::vector<GraphicsAdapter>& GraphicsAdapters() {
    // Never deleted, so references to it hold even while statics are destroyed at exit.
    static const auto& adapters = *new auto(ListGraphicsAdapters());
    return adapters;
}

const GraphicsAdapter& GraphicsAdapterAt(int index) {
    const auto& adapters = GraphicsAdapters();
    // With two nodes the size is 3, so 2, 7 and -1 all give the software adapter.
    return index >= 0 && index < std::ssize(adapters) ? adapters[index] : adapters.back();
}

}  // namespace ZEL::Platform

#include "zeldemuxer/zel_network_adapters.h"

#include <system_error>

#include "zelcommon/zel_log.h"

namespace ZEL::Demuxer {

std::vector<AdapterRecord> ReadNetworkAdapters() {
    try {
        auto adapters = Platform::ListNetworkAdapters();
        std::erase_if(adapters, [](const AdapterRecord& adapter) { return adapter.address.empty(); });
        return adapters;
    } catch (const std::system_error& error) {
        Print("Call to getifaddrs failed with error: %d\n\tError: %s\n", error.code().value(), error.what());
        return {};
    }
}

bool IsUsable(const AdapterRecord& adapter) {
    return adapter.up && !adapter.address.starts_with("169.254.");
}

std::optional<size_t> ChooseLink(std::span<const LinkState> links, std::optional<size_t> active) {
    const auto first_delivering = [&](bool wireless) -> std::optional<size_t> {
        for (size_t index = 0; index < links.size(); ++index) {
            if (links[index].wireless == wireless && links[index].health == LinkHealth::Delivering) return index;
        }
        return std::nullopt;
    };

    const bool active_works = active && links[*active].health != LinkHealth::Failed;
    if (active_works && !links[*active].wireless) return active;
    if (const auto wired = first_delivering(false)) return wired;
    if (active_works) return active;
    if (const auto wireless = first_delivering(true)) return wireless;
    return active;
}

}  // namespace ZEL::Demuxer

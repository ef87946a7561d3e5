/*
 * Sorts the system's adapters into wired and wireless, and picks the link to read from. A refresh
 * builds a new state beside the old one and then moves it into place. The choice of a link uses
 * none of that state, only the health values passed in.
 */
#include "zeldemuxer/zel_network_adapters.h"

#include <system_error>

#include "zelcommon/zel_log.h"

namespace ZEL::Demuxer {
namespace {

std::vector<AdapterRecord> ListOrComplain() {
    try {
        return Platform::ListNetworkAdapters();
    } catch (const std::system_error& error) {
        Print("Call to GetAdaptersAddresses failed with error: %d\n\tError: %s\n", error.code().value(), error.what());
        return {};
    }
}

}  // namespace

NetworkAdapters* NetworkAdapters::Instance() {
    // Never destroyed, because a host may exit with an input still open.
    static auto* const instance = new NetworkAdapters;
    return instance;
}

void NetworkAdapters::Refresh() {
    _State.With([](State& state) {
        // The two flags carry over and only ever turn on, so a kind stays known when a listing
        // fails; the lists and the count start afresh.
        State next{.has_lan = state.has_lan, .has_wlan = state.has_wlan};
        for (const AdapterRecord& adapter : ListOrComplain()) {
            if (!adapter.address.empty()) {
                (adapter.wireless ? next.wlan : next.lan).push_back(adapter);
                (adapter.wireless ? next.has_wlan : next.has_lan) = true;
            } else if (++next.without_address > state.without_address) {
                // Not in every refresh: an unplugged adapter stays without an address for good.
                Print("\tNo Unicast Addresses\n");
            }
        }
        // The new count is the next refresh's threshold: after 1 adapter without an address, 3
        // print two lines, and a further 3 print none.
        state = std::move(next);
    });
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

    // `active` must be an index into `links`. Quiet counts as working, so a wired link is kept
    // through a short gap.
    const bool active_works = active && links[*active].health != LinkHealth::Failed;
    if (active_works && !links[*active].wireless) return active;
    if (const auto wired = first_delivering(false)) return wired;
    if (active_works) return active;
    if (const auto wireless = first_delivering(true)) return wireless;
    return active;
}

}  // namespace ZEL::Demuxer

/// The network adapters that multicast can be received on, and the choice between them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/network/network_adapters.h"
#include "zelcommon/zel_thread.h"

namespace ZEL::Demuxer {

using AdapterRecord = Platform::NetworkAdapter;

/// The machine's wired and wireless adapters that have an IPv4 address, in the system's order. Any thread may use it.
/// It has no thread of its own: each multicast input refreshes it in its fail-over cycle.
class NetworkAdapters {
public:
    /// Filled on first use. Never null.
    static NetworkAdapters* Instance();

    /// Asks the system again. When that does not tell, the lists are emptied, with a complaint on standard output.
    void Refresh();

    /// Whether an adapter of that kind has ever been listed.
    bool HasLan() const { return _State.Get().has_lan; }
    bool HasWlan() const { return _State.Get().has_wlan; }

    std::vector<AdapterRecord> GetLanAdapters() const { return _State.Get().lan; }
    std::vector<AdapterRecord> GetWlanAdapters() const { return _State.Get().wlan; }

private:
    struct State {
        std::vector<AdapterRecord> lan;
        std::vector<AdapterRecord> wlan;
        bool has_lan = false;
        bool has_wlan = false;
        size_t without_address = 0;
    };

    NetworkAdapters() { Refresh(); }

    Guarded<State> _State;
};

/// Whether it is up, with an address that it has not merely made up for want of one.
bool IsUsable(const AdapterRecord& adapter);

enum class LinkHealth {
    Failed,  ///< Not open, or stalled.
    Quiet,   ///< Nothing has come lately, but it has not stalled yet.
    Delivering,
};

struct LinkState {
    bool wireless = false;
    LinkHealth health = LinkHealth::Failed;
};

/// The link to read from next. The active one stays until it fails and another delivers, except that a wired link
/// takes over from a wireless one as soon as it delivers.
std::optional<size_t> ChooseLink(std::span<const LinkState> links, std::optional<size_t> active);

}  // namespace ZEL::Demuxer

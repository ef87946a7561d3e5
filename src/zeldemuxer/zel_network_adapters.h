/// The network adapters that multicast can be received on, and the choice between them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/network/network_adapters.h"

namespace ZEL::Demuxer {

using AdapterRecord = Platform::NetworkAdapter;

/// The wired and wireless adapters that have an IPv4 address, as they are now. Empty, with a complaint on standard
/// output, when the system does not tell.
std::vector<AdapterRecord> ReadNetworkAdapters();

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

#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/graphics/adapters.h"

namespace ZEL {

/// Device index to description, built and logged on first use. Never empty: the last adapter is "Software".
const std::map<int, std::string>& GetAdapterMap();

/// The index of the first NVIDIA adapter, or `requested` when there is none. The adapters are numbered as in
/// `GetAdapterMap`, whose descriptions of them say "NVIDIA".
int PreferNvidiaAdapter(int requested,
                        const std::vector<Platform::GraphicsAdapter>& adapters = Platform::GraphicsAdapters());

/// The adapter that players and their forwarding use, by that preference. Logs the choice.
int ChooseAdapter(int requested);

}  // namespace ZEL

#pragma once

#include <map>
#include <string>

namespace ZEL {

/// Device index to description, built and logged on first use. Never empty: the last adapter is "Software".
const std::map<int, std::string>& GetAdapterMap();

/// The index of the first NVIDIA adapter, or `requested` when there is none.
int PreferNvidiaAdapter(int requested, const std::map<int, std::string>& adapters = GetAdapterMap());

/// The adapter that players and their forwarding use, by that preference. Logs the choice.
int ChooseAdapter(int requested);

}  // namespace ZEL

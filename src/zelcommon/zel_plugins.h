#pragma once

#include <zel/plugin.h>

namespace ZEL {

/// Loads every library in "ZELPlugins" beside the host's executable and calls its `PluginInit`. Failures are logged.
void LoadPlugins();

/// Empties the registries, whose creators are the plugins' code, and then unloads the libraries.
void UnloadPlugins();

/// A new plugin from the first creator registered with this type; null when there is none.
/// What the creator throws passes through.
std::shared_ptr<MetaDataAssemblyPlugin> CreateAssemblyPlugin(ZELMetaDataAssemblyType type);
std::shared_ptr<MetaDataProviderPlugin> CreateProviderPlugin(ZELMetaDataProviderType type);

}  // namespace ZEL

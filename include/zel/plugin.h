/// Metadata plugins. A plugin is a shared library in the folder "ZELPlugins" beside the host's executable. It links
/// against the engine and exports `extern "C" void PluginInit()`, which runs while the engine is being loaded,
/// registers creators, and must not wait for another thread.
///
/// A player calls its plugins under a lock, so they must not call its `StartMetaDataPlugin` or `StopMetaDataPlugin`.
/// Only the latter stops a provider: one that is replaced, or whose player is destroyed, is just released.
///
/// The order of the virtual operations below is part of the binary interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zel/export.h>
#include <zel/metadata.h>
#include <zel/types.h>

namespace ZEL {

/// Type numbers are agreed between a plugin and its users. `None` means that there is no such creator.
enum class ZELMetaDataAssemblyType : uint32_t { None = 0xFFFF };
enum class ZELMetaDataProviderType : uint32_t { None = 0xFFFF };

/// Turns the flight metadata into a form of its own. Called on one engine thread at a time, for every packet, so it
/// must return quickly.
class MetaDataAssemblyPlugin {
public:
    virtual void SetMetaDataBasic(MetaDataBasicRecord record) = 0;
    /// The result for the provider plugin; the engine does not look into it.
    virtual std::shared_ptr<void> Assemble() = 0;
    /// The last record as text, for the data channel of a WebRTC output.
    virtual std::string GetString() = 0;
    virtual void SetMode(int mode) = 0;
    /// The input's duration in whole seconds, -1 when unknown.
    virtual void SetDuration(int64_t seconds) = 0;
    virtual ~MetaDataAssemblyPlugin() = default;
};

/// Sends assembled metadata on to another system.
class MetaDataProviderPlugin {
public:
    /// Reports go to the engine's log. The callback may be called from any thread.
    virtual void SetStatusCallback(std::function<void(ErrorCode, std::string)> callback) = 0;
    virtual void Start(std::string address, uint16_t port, std::string parameter) = 0;
    virtual void Stop() = 0;
    /// Receives each result of `MetaDataAssemblyPlugin::Assemble`. Must return quickly.
    virtual void PushData(std::shared_ptr<void> data) = 0;
    virtual ~MetaDataProviderPlugin() = default;
};

class MetaDataAssemblyPluginCreator {
public:
    virtual std::shared_ptr<MetaDataAssemblyPlugin> Create() = 0;
    virtual ZELMetaDataAssemblyType GetType() = 0;
    virtual ~MetaDataAssemblyPluginCreator() = default;
};

class MetaDataProviderPluginCreator {
public:
    virtual std::shared_ptr<MetaDataProviderPlugin> Create() = 0;
    virtual ZELMetaDataProviderType GetType() = 0;
    virtual ~MetaDataProviderPluginCreator() = default;
};

// The two registries keep their creators in order of registration until the process ends. Any thread may use them.

ZEL_API void MetaDataAssemblyPluginRegister(std::shared_ptr<MetaDataAssemblyPluginCreator> creator);
ZEL_API void GetMetaDataAssemblyPlugins(std::vector<std::shared_ptr<MetaDataAssemblyPluginCreator>>& creators);
ZEL_API int GetMetaDataAssemblyCount();
ZEL_API ZELMetaDataAssemblyType GetMetaDataAssemblyType(int index);

ZEL_API void MetaDataProviderPluginRegister(std::shared_ptr<MetaDataProviderPluginCreator> creator);
ZEL_API void GetMetaDataProviderPlugins(std::vector<std::shared_ptr<MetaDataProviderPluginCreator>>& creators);
ZEL_API int GetMetaDataProviderCount();
ZEL_API ZELMetaDataProviderType GetMetaDataProviderType(int index);

/// The same queries as the free functions above.
class ZEL_API PluginUtils {
public:
    static int GetMetaDataAssemblyCount();
    static ZELMetaDataAssemblyType GetMetaDataAssemblyType(int index);
    static int GetMetaDataProviderCount();
    static ZELMetaDataProviderType GetMetaDataProviderType(int index);
};

}  // namespace ZEL

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <zel/plugin.h>

#include "zelcommon/zel_exception.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {

/// The assembly and the provider plugin that the host has chosen for one pipeline. Any thread may call it; the plugins
/// are called by one thread at a time, and never by the render thread.
class MetadataPlugins {
public:
    struct Selection {
        ZELMetaDataAssemblyType assembly_type = ZELMetaDataAssemblyType::None;
        ZELMetaDataProviderType provider_type = ZELMetaDataProviderType::None;
        std::string address;
        uint16_t port = 0;
        std::string parameter;
    };

    /// Replaces both plugins, without stopping the old provider, and starts the new one. `on_result` then gets "Ok" or
    /// the failure, with no lock held; nothing when there is no such provider.
    void SelectMetaDataPlugins(const Selection& selection, const StatusSink& on_result);
    /// Stops the provider and releases both plugins, also when it throws.
    void Stop();

    /// Copies the record of the picture being shown.
    void SetRecord(const MetaDataBasicRecord& record);
    /// For every major packet: passes the latest record, once there is one, through the plugins. What they throw passes
    /// through. `duration` is the input's, in whole seconds.
    void Serve(int64_t duration);

private:
    /// False when there is no such provider.
    bool _Select(const Selection& selection);

    Guarded<std::shared_ptr<const MetaDataBasicRecord>> _Record;
    std::mutex _Mutex;
    std::shared_ptr<MetaDataAssemblyPlugin> _Assembly;
    std::shared_ptr<MetaDataProviderPlugin> _Provider;
};

}  // namespace ZEL

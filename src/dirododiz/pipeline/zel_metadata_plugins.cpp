/*
 * Runs the latest picture record through an assembly plugin and hands the result to a provider
 * plugin. `_Mutex` covers the plugins while they are selected, served and stopped. The record has
 * a guard of its own, so `SetRecord` does not wait for a slow plugin.
 */
#include "dirododiz/pipeline/zel_metadata_plugins.h"

#include "zelcommon/zel_log.h"
#include "zelcommon/zel_plugins.h"

namespace ZEL {

void MetadataPlugins::SelectMetaDataPlugins(const Selection& selection, const StatusSink& on_result) {
    bool started = false;
    try {
        started = _Select(selection);
    } catch (...) {
        // The host gets every failure as `Unknown`, whatever its own code. `started` is then still
        // false, so no "Ok" follows.
        ReportCurrentException([&](ErrorCode, const std::string& text) {
            if (on_result) on_result(ErrorCode::Unknown, text);
        });
    }
    if (started && on_result) on_result(ErrorCode::Ok, "Ok");
}

void MetadataPlugins::Stop() {
    std::lock_guard lock(_Mutex);
    // Both members are empty before the provider's `Stop` is called, so a throw leaves nothing
    // behind for `Serve` to use.
    const auto assembly = std::exchange(_Assembly, nullptr);
    if (const auto provider = std::exchange(_Provider, nullptr)) provider->Stop();
}

void MetadataPlugins::SetRecord(const MetaDataBasicRecord& record) {
    _Record.Set(std::make_shared<MetaDataBasicRecord>(record));
}

void MetadataPlugins::Serve(int64_t duration) {
    const auto record = _Record.Get();
    std::lock_guard lock(_Mutex);
    if (!record || !_Assembly) return;
    _Assembly->SetMetaDataBasic(*record);
    _Assembly->SetDuration(duration);
    auto result = _Assembly->Assemble();
    if (_Provider) _Provider->PushData(std::move(result));
}

bool MetadataPlugins::_Select(const Selection& selection) {
    std::lock_guard lock(_Mutex);
    _Assembly.reset();
    _Provider.reset();
    _Assembly = CreateAssemblyPlugin(selection.assembly_type);
    _Provider = CreateProviderPlugin(selection.provider_type);
    if (!_Provider) return false;
    _Provider->SetStatusCallback([](ErrorCode, const std::string& text) { LogError("%s", text.c_str()); });
    _Provider->Start(selection.address, selection.port, selection.parameter);
    return true;
}

}  // namespace ZEL

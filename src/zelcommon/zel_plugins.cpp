/*
 * Loads the plugin libraries beside the executable and keeps the creators that they register, in
 * one registry for assembly and one for providers. Loading a library runs its `PluginInit`, which
 * can call the register functions; lookups by type or index then go to the registries. Both
 * registries and the library handles live in one object for the whole process. Unloading empties
 * the registries before it closes the libraries.
 */
#include "zelcommon/zel_plugins.h"

#include <filesystem>

#include <SDL_loadso.h>

#include "platform/owned.h"
#include "platform/system/process.h"
#include "zelcommon/zel_log.h"
#include "zelcommon/zel_thread.h"

namespace ZEL {
namespace {

/// The creators of one kind. Their operations are foreign code, so none is called under the lock.
template <typename Creator, typename Type>
class Registry {
public:
    using Creators = std::vector<std::shared_ptr<Creator>>;

    // Null is dropped here, so the lookups can call each creator unchecked.
    void Add(std::shared_ptr<Creator> creator) {
        if (creator) _Creators.With([&](Creators& creators) { creators.push_back(std::move(creator)); });
    }
    void Clear() { _Creators.Set({}); }

    // A copy of the list, whose shared pointers keep the creators alive while the caller works on
    // it without the lock.
    Creators All() const { return _Creators.Get(); }
    int Count() const { return static_cast<int>(All().size()); }

    // Checks and reads the same copy, so the list cannot shrink in between. With two creators, 0
    // and 1 give a type, while -1 and 2 give `None`.
    Type TypeAt(int index) const {
        const Creators creators = All();
        return index >= 0 && index < std::ssize(creators) ? creators[index]->GetType() : Type::None;
    }

    // The first creator registered for a type wins; a later one of the same type is never reached
    // here. Null when none matches.
    auto Create(Type type) const -> decltype(std::declval<Creator>().Create()) {
        for (const auto& creator : All()) {
            if (creator->GetType() == type) return creator->Create();
        }
        return nullptr;
    }

private:
    Guarded<Creators> _Creators;
};

struct Plugins {
    Registry<MetaDataAssemblyPluginCreator, ZELMetaDataAssemblyType> assembly;
    Registry<MetaDataProviderPluginCreator, ZELMetaDataProviderType> provider;
    std::vector<Owned<void, SDL_UnloadObject>> libraries;
};

/// Never destroyed: `UnloadPlugins` empties it at the right moment.
Plugins& ThePlugins() {
    static auto& plugins = *new Plugins;
    return plugins;
}

// A library that cannot be loaded is logged and passed over, so the others still get their turn.
void LoadPlugin(const std::string& path) {
    void* library = SDL_LoadObject(path.c_str());
    if (!library) return LogError("PluginsLoader: plugin %s load failed.", path.c_str());

    // Kept before it runs: a `PluginInit` that throws may have registered creators already.
    ThePlugins().libraries.emplace_back(library);
    // The entry point is optional: a library without one stays loaded but registers nothing
    // through it.
    if (void* init = SDL_LoadFunction(library, "PluginInit")) reinterpret_cast<void (*)()>(init)();
}

}  // namespace

void LoadPlugins() {
    try {
        // Found from the executable, not the working directory: `/opt/app/host` gives
        // `/opt/app/ZELPlugins`.
        const auto folder = std::filesystem::path(Platform::GetExecutablePath()).replace_filename("ZELPlugins");
        if (!std::filesystem::exists(folder)) {
            return LogError("PluginsLoader: Path 'ZELPlugins' not exists, nothing to load.%s", folder.c_str());
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string path = entry.path();
            if (path.ends_with(".so") || path.ends_with("dll")) LoadPlugin(path);
        }
    } catch (const std::exception& exception) {
        // Caught outside the loop, so a plugin that throws while it starts also ends the search.
        // Libraries loaded up to then stay, with their creators.
        LogError("Load plugin exception: %s\n", exception.what());
    } catch (...) {
        LogError("Load plugin exception: %s\n", "Unknown");
    }
}

// The creators' code, destructors included, lies in the libraries, so the registries must let go
// of them first. For the same reason, creators and plugins that callers hold have to be released
// before this is called.
void UnloadPlugins() {
    Plugins& plugins = ThePlugins();
    plugins.assembly.Clear();
    plugins.provider.Clear();
    // Closed one by one in the order of loading, since `clear()` alone promises no order.
    for (auto& library : plugins.libraries) library.reset();
    plugins.libraries.clear();
}

std::shared_ptr<MetaDataAssemblyPlugin> CreateAssemblyPlugin(ZELMetaDataAssemblyType type) {
    return ThePlugins().assembly.Create(type);
}

std::shared_ptr<MetaDataProviderPlugin> CreateProviderPlugin(ZELMetaDataProviderType type) {
    return ThePlugins().provider.Create(type);
}

void MetaDataAssemblyPluginRegister(std::shared_ptr<MetaDataAssemblyPluginCreator> creator) {
    ThePlugins().assembly.Add(std::move(creator));
}

// Replaces what the caller's vector held. The creators are shared, not copied.
void GetMetaDataAssemblyPlugins(std::vector<std::shared_ptr<MetaDataAssemblyPluginCreator>>& creators) {
    creators = ThePlugins().assembly.All();
}

int GetMetaDataAssemblyCount() {
    return ThePlugins().assembly.Count();
}

ZELMetaDataAssemblyType GetMetaDataAssemblyType(int index) {
    return ThePlugins().assembly.TypeAt(index);
}

void MetaDataProviderPluginRegister(std::shared_ptr<MetaDataProviderPluginCreator> creator) {
    ThePlugins().provider.Add(std::move(creator));
}

void GetMetaDataProviderPlugins(std::vector<std::shared_ptr<MetaDataProviderPluginCreator>>& creators) {
    creators = ThePlugins().provider.All();
}

int GetMetaDataProviderCount() {
    return ThePlugins().provider.Count();
}

ZELMetaDataProviderType GetMetaDataProviderType(int index) {
    return ThePlugins().provider.TypeAt(index);
}

// The `ZEL::` here and below is needed: the bare name would find this function itself and recurse
// without end.
int PluginUtils::GetMetaDataAssemblyCount() {
    return ZEL::GetMetaDataAssemblyCount();
}

ZELMetaDataAssemblyType PluginUtils::GetMetaDataAssemblyType(int index) {
    return ZEL::GetMetaDataAssemblyType(index);
}

int PluginUtils::GetMetaDataProviderCount() {
    return ZEL::GetMetaDataProviderCount();
}

ZELMetaDataProviderType PluginUtils::GetMetaDataProviderType(int index) {
    return ZEL::GetMetaDataProviderType(index);
}

}  // namespace ZEL

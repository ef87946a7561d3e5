/*
 * Registers one assembly creator and one provider creator when `PluginInit` is called, both made
 * from one template and told apart by their type numbers, 3 and 4.
 */
#include <zel/log_manager.h>
#include <zel/plugin.h>

namespace {

template <typename Base, typename Plugin, auto kType>
class Creator : public Base {
public:
    // The line in the log shows that the library let go of its shared pointer.
    ~Creator() override { ZEL::LogManager::Instance()->Log(ZEL::LogLevel::Info, "creator released"); }
    std::shared_ptr<Plugin> Create() override { return nullptr; }
    decltype(kType) GetType() override { return kType; }
};

}  // namespace

extern "C" ZEL_API void PluginInit() {
    using namespace ZEL;
    MetaDataAssemblyPluginRegister(
        std::make_shared<Creator<MetaDataAssemblyPluginCreator, MetaDataAssemblyPlugin, ZELMetaDataAssemblyType{3}>>());
    MetaDataProviderPluginRegister(
        std::make_shared<Creator<MetaDataProviderPluginCreator, MetaDataProviderPlugin, ZELMetaDataProviderType{4}>>());
}

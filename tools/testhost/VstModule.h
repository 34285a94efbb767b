#pragma once
// A VST3 module opened directly through the SDK's entry points, for tests that must see exactly
// what the module answers a host, below the framework's own hosting.
#include <juce_core/juce_core.h>

#include <memory>

namespace Steinberg
{
class IPluginFactory;
}

namespace tormeldrizzek::testhost
{
class VstModule
{
public:
    // Loads the bundle's module, calls its entry point and takes its factory. Null with error set
    // when any of that fails.
    static std::unique_ptr<VstModule> open(const juce::File& bundle, juce::String& error);

    // Releases the factory, calls the module's exit point and unloads it; everything created
    // from the factory must have been released before.
    ~VstModule();

    Steinberg::IPluginFactory& factory() noexcept { return *pluginFactory; }

private:
    VstModule() = default;
    void* handle = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    bool (*exitModule)() = nullptr;

    JUCE_DECLARE_NON_COPYABLE(VstModule)
};
} // namespace tormeldrizzek::testhost

/*
 * Loads a VST3 module's shared library with dlopen, looks up its entry, exit and factory symbols,
 * and runs the entry point before taking the factory. Each failure undoes exactly what already
 * succeeded. The destructor releases the factory, runs the exit point and unloads, in that order,
 * because the factory's code lives in the library.
 */
#include "testhost/VstModule.h"

#include "testhost/FactoryInfo.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <dlfcn.h>

namespace tormeldrizzek::testhost
{
std::unique_ptr<VstModule> VstModule::open(const juce::File& bundle, juce::String& error)
{
    const auto file = moduleFileInBundle(bundle);
    // RTLD_NOW resolves every symbol at load, so a module with unresolved symbols fails here;
    // RTLD_LOCAL keeps its symbols from being used to resolve later loads.
    void* handle = dlopen(file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = "dlopen failed: " + juce::String(dlerror());
        return nullptr;
    }
    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*) ();
    auto entry = (EntryFn) dlsym(handle, "ModuleEntry");
    auto exitFn = (ExitFn) dlsym(handle, "ModuleExit");
    auto getFactory = (FactoryFn) dlsym(handle, "GetPluginFactory");
    if (entry == nullptr || exitFn == nullptr || getFactory == nullptr)
    {
        error = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
        dlclose(handle);
        return nullptr;
    }
    if (!entry(handle))
    {
        error = "ModuleEntry failed";
        dlclose(handle);
        return nullptr;
    }
    auto* factory = getFactory();
    if (factory == nullptr)
    {
        error = "GetPluginFactory returned null";
        // ModuleEntry already succeeded, so ModuleExit is called before unloading.
        exitFn();
        dlclose(handle);
        return nullptr;
    }
    std::unique_ptr<VstModule> module(new VstModule());
    module->handle = handle;
    module->pluginFactory = factory;
    module->exitModule = exitFn;
    return module;
}

VstModule::~VstModule()
{
    pluginFactory->release();
    exitModule();
    dlclose(handle);
}
} // namespace tormeldrizzek::testhost

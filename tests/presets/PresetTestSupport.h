#pragma once
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
// Helpers of the preset tests: a factory preset table built by the test, in the generated
// table's shape, so the factory side can be checked without the embedded resources; a scratch
// folder; and a presets-folder override so no test reads the user's own presets.
#include "presets/FactoryPresetTable.h"
#include "presets/PresetManager.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tormeldrizzek::test
{
struct FakeFactoryResource
{
    std::string resource;
    std::string fileName; // empty: the table knows no file name for it
    std::string data;     // the resource's bytes; empty: a resource of 0 bytes
};

// One table at a time: the lookups are plain function pointers, as the generated ones are.
class FakeFactoryTable
{
public:
    static FactoryPresetTable make(std::vector<FakeFactoryResource> resources)
    {
        entries() = std::move(resources);
        names().clear();
        for (const auto& r : entries())
            names().push_back(r.resource.c_str());
        return { names().data(), (int) names().size(), &getNamedResource, &getNamedResourceOriginalFilename };
    }

    // A preset document as a save writes it, around a minimal state tree.
    static std::string document(const juce::String& name, const juce::String& bank)
    {
        juce::ValueTree state("TormelDrizzek");
        state.setProperty("version", 1, nullptr);
        state.setProperty("marker", name, nullptr);
        return PresetManager::wrapPreset(state, name, bank).createXml()->toString().toStdString();
    }

private:
    static std::vector<FakeFactoryResource>& entries()
    {
        static std::vector<FakeFactoryResource> e;
        return e;
    }
    static std::vector<const char*>& names()
    {
        static std::vector<const char*> n;
        return n;
    }
    static const FakeFactoryResource* find(const char* name)
    {
        if (name == nullptr)
            return nullptr;
        for (const auto& r : entries())
            if (r.resource == name)
                return &r;
        return nullptr;
    }
    static const char* getNamedResource(const char* name, int& size)
    {
        const auto* r = find(name);
        size = r != nullptr ? (int) r->data.size() : 0;
        return r != nullptr ? r->data.c_str() : nullptr;
    }
    static const char* getNamedResourceOriginalFilename(const char* name)
    {
        const auto* r = find(name);
        return r != nullptr && !r->fileName.empty() ? r->fileName.c_str() : nullptr;
    }
};

// A fresh folder of its own for each test, removed with everything in it.
struct TempFolder : tormeldrizzek::testsupport::TempFolder
{
    TempFolder() : tormeldrizzek::testsupport::TempFolder("td-presets-test") {}
};

// Points TD_PRESETS_DIR somewhere for the life of the object and puts the earlier value back.
struct PresetsDirOverride : testsupport::ScopedEnvironment
{
    explicit PresetsDirOverride(const juce::String& value) : ScopedEnvironment("TD_PRESETS_DIR", value) {}
};
} // namespace tormeldrizzek::test

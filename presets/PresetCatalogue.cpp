#include "presets/PresetCatalogue.h"

#include "presets/NaturalNameOrder.h"
#include "presets/PresetFile.h"

#include <algorithm>
#include <map>

namespace tormeldrizzek::presetCatalogue
{
namespace
{
// Names are compared ignoring case, with numbers by value ("User 9" before "User 10").
bool entryNameLess(const PresetManager::Entry& a, const PresetManager::Entry& b)
{
    return compareNatural(a.name, b.name, true) < 0;
}

// With the extension, so "Bass Two.xml" sorts before "Bass.xml" (a space before a dot).
bool fileNameLess(const juce::File& a, const juce::File& b)
{
    return compareNatural(a.getFileName(), b.getFileName(), true) < 0;
}

// Banks keep their exact (case-sensitive) order, with numbers by value.
struct BankLess
{
    bool operator()(const juce::String& a, const juce::String& b) const { return compareNatural(a, b, false) < 0; }
};

// Presets before folders; presets by file name, folders by shown name.
bool userNodeLess(const PresetManager::Entry& a, const PresetManager::Entry& b)
{
    const bool aIsPreset = a.children.empty();
    const bool bIsPreset = b.children.empty();
    if (aIsPreset != bIsPreset)
        return aIsPreset;
    return aIsPreset ? fileNameLess(a.file, b.file) : entryNameLess(a, b);
}

// The *.xml files of a folder, letter case of the pattern ignored on every platform (the
// framework's own wildcard follows the file system's case rule), hidden files included,
// symbolic links followed. Files are only listed here, never opened.
juce::Array<juce::File> presetFilesIn(const juce::File& folder)
{
    juce::Array<juce::File> result;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
        if (f.getFileName().matchesWildcard("*.xml", true))
            result.add(f);
    return result;
}

PresetManager::Entry userPresetEntry(const juce::File& file)
{
    PresetManager::Entry e;
    e.kind = PresetManager::Kind::user;
    e.name = file.getFileNameWithoutExtension();
    e.file = file;
    return e;
}

PresetManager::Entry folderEntry(PresetManager::Kind kind, const juce::String& name)
{
    PresetManager::Entry e;
    e.kind = kind;
    e.name = name;
    return e;
}
} // namespace

PresetManager::Entry factoryNode(const FactoryPresetTable& table)
{
    std::vector<PresetManager::Entry> loose;
    std::map<juce::String, std::vector<PresetManager::Entry>, BankLess> banks;

    for (int i = 0; i < table.size && table.names != nullptr; ++i)
    {
        const char* resource = table.names[i];
        if (resource == nullptr || table.getNamedResource == nullptr)
            continue;

        const char* original = table.getNamedResourceOriginalFilename != nullptr
                                   ? table.getNamedResourceOriginalFilename(resource)
                                   : nullptr;
        const auto fallbackName = juce::String::fromUTF8(original != nullptr ? original : resource);

        int size = 0;
        const char* data = table.getNamedResource(resource, size);
        if (data == nullptr || size <= 0)
            continue;

        // A factory document that does not parse is left out silently: the user can do nothing
        // about it, and the rest of the catalogue stays usable.
        PresetInfo info;
        juce::String error;
        if (!presetFile::parseXml(juce::String::fromUTF8(data, size), fallbackName, info, error))
            continue;

        PresetManager::Entry node;
        node.kind = PresetManager::Kind::factory;
        node.name = info.name;
        node.bank = info.bank;
        node.resource = juce::String::fromUTF8(resource);
        (info.bank.isEmpty() ? loose : banks[info.bank]).push_back(std::move(node));
    }

    auto factory = folderEntry(PresetManager::Kind::factory, "Factory");
    std::sort(loose.begin(), loose.end(), entryNameLess);
    for (auto& e : loose)
        factory.children.push_back(std::move(e));

    for (auto& [bank, presets] : banks)
    {
        std::sort(presets.begin(), presets.end(), entryNameLess);
        auto bankNode = folderEntry(PresetManager::Kind::factory, bank);
        bankNode.children = std::move(presets);
        factory.children.push_back(std::move(bankNode));
    }
    return factory;
}

void addUserEntries(const juce::File& folder, PresetManager::Entry& node)
{
    auto files = presetFilesIn(folder);
    std::sort(files.begin(), files.end(), fileNameLess);
    for (const auto& f : files)
        node.children.push_back(userPresetEntry(f));
}

PresetManager::Entry userNode(const juce::File& presetsFolder)
{
    auto user = folderEntry(PresetManager::Kind::user, "User");
    if (!presetsFolder.isDirectory())
        return user;

    for (const auto& f : presetFilesIn(presetsFolder))
        user.children.push_back(userPresetEntry(f));

    auto folders =
        presetsFolder.findChildFiles(juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    std::sort(folders.begin(), folders.end(), fileNameLess);
    for (const auto& folder : folders)
    {
        auto node = folderEntry(PresetManager::Kind::user, folder.getFileName());
        addUserEntries(folder, node);
        if (!node.children.empty())
            user.children.push_back(std::move(node));
    }

    std::sort(user.children.begin(), user.children.end(), userNodeLess);
    return user;
}
} // namespace tormeldrizzek::presetCatalogue

/*
 * Keeps the preset catalogue and the current preset, and hands preset file work to presetFile. The
 * factory node is built once in the constructor; each scan adds a fresh listing of the user
 * folder, is built without the lock, and is then moved into `root` and `leaves` under it, so disk
 * reads never hold the lock. The current preset is a copy of one leaf, known by its kind plus its
 * file or resource. captureCurrentPreset writes that identity as a CurrentPreset node, and
 * restoreCurrentPreset and setCurrentToStartupPreset match such a node against a new scan.
 */
#include "presets/PresetManager.h"

#include "base/Diagnostics.h"
#include "base/PluginState.h"
#include "presets/PresetCatalogue.h"
#include "presets/PresetFile.h"

namespace tormeldrizzek
{
namespace
{
// Property names of the CurrentPreset identity node; `kind` holds the text "user" or "factory".
const juce::Identifier kindId("kind");
const juce::Identifier fileId("file");
const juce::Identifier resourceId("resource");

} // namespace

PresetManager::PresetManager() : PresetManager(FactoryPresetTable::embedded()) {}

// The factory node is built from the table here, once, and reused by every later scan.
PresetManager::PresetManager(const FactoryPresetTable& table)
    : factoryPresets(table),
      factoryRoot(presetCatalogue::factoryNode(table))
{
}

//==============================================================================
juce::ValueTree PresetManager::wrapPreset(const juce::ValueTree& state, const juce::String& name,
                                          const juce::String& bank)
{
    return presetFile::wrap(state, name, bank);
}

bool PresetManager::savePreset(const juce::ValueTree& state, const juce::String& name, const juce::String& bank,
                               const juce::File& file, juce::String& error)
{
    return presetFile::save(state, name, bank, file, error);
}

bool PresetManager::parsePresetXml(const juce::String& xmlText, const juce::String& fallbackName, PresetInfo& info,
                                   juce::String& error)
{
    return presetFile::parseXml(xmlText, fallbackName, info, error);
}

bool PresetManager::parsePresetFile(const juce::File& file, PresetInfo& info, juce::String& error)
{
    return presetFile::parseFile(file, info, error);
}

bool PresetManager::loadPreset(const Entry& entry, PresetInfo& info, juce::String& error) const
{
    if (entry.kind == Kind::user)
        return parsePresetFile(entry.file, info, error);

    // A factory entry needs a resource lookup; when there is no lookup function, or the resource
    // is missing or empty, control falls through to the sentence below.
    if (entry.kind == Kind::factory && factoryPresets.getNamedResource != nullptr)
    {
        int size = 0;
        // `size` is an output of the lookup and receives the resource's byte count.
        const char* data = factoryPresets.getNamedResource(entry.resource.toRawUTF8(), size);
        // The byte count is passed to fromUTF8, so the text is taken from exactly `size` bytes.
        if (data != nullptr && size > 0)
            return parsePresetXml(juce::String::fromUTF8(data, size), entry.name, info, error);
    }

    error = entry.name + " could not be read from the plugin's own data.";
    return false;
}

//==============================================================================
juce::File PresetManager::getPresetsDirectory()
{
    // A relative path would make the folder depend on the host's working folder.
    const auto value = juce::SystemStats::getEnvironmentVariable("TD_PRESETS_DIR", {});
    // An empty or relative value falls through to the default folder.
    if (juce::File::isAbsolutePath(value))
        return juce::File(value);

    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Halvek")
        .getChildFile("TormelDrizzek")
        .getChildFile("Presets");
}

PresetManager::Scan PresetManager::buildScan()
{
    return buildScan(FactoryPresetTable::embedded());
}

PresetManager::Scan PresetManager::buildScan(const FactoryPresetTable& table)
{
    return scanWith(presetCatalogue::factoryNode(table));
}

PresetManager::Scan PresetManager::scanWith(Entry factory)
{
    Scan scan;
    // The root has no name and only groups the factory and user nodes.
    scan.root.kind = Kind::factory;

    // An empty side is left out, because a folder node with no children would be listed as a leaf.
    if (!factory.children.empty())
        scan.root.children.push_back(std::move(factory));
    if (auto user = presetCatalogue::userNode(getPresetsDirectory()); !user.children.empty())
        scan.root.children.push_back(std::move(user));

    // A root without children would count as a leaf itself: an empty catalogue would offer
    // one nameless preset that loads nothing.
    if (!scan.root.children.empty())
        collectLeaves(scan.root, scan.leaves);
    return scan;
}

void PresetManager::rescan()
{
    // The scan reads the disk before the lock is taken; only the swap happens under it.
    auto scan = scanWith(factoryRoot);
    const juce::ScopedLock sl(lock);
    applyScan(std::move(scan));
}

void PresetManager::applyScan(Scan&& scan)
{
    // `current` is left untouched; when it is no longer among the new leaves, getCurrentIndex
    // returns -1 while hasCurrent stays true.
    root = std::move(scan.root);
    leaves = std::move(scan.leaves);
}

PresetManager::Entry PresetManager::getTree() const
{
    const juce::ScopedLock sl(lock);
    return root;
}

int PresetManager::getNumPresets() const
{
    const juce::ScopedLock sl(lock);
    return (int) leaves.size();
}

std::optional<PresetManager::Entry> PresetManager::getPreset(int index) const
{
    const juce::ScopedLock sl(lock);
    // Negative or too-large indices return empty rather than reading past the list.
    if (index < 0 || index >= (int) leaves.size())
        return std::nullopt;
    return leaves[(size_t) index];
}

void PresetManager::addUserEntries(const juce::File& folder, Entry& node)
{
    presetCatalogue::addUserEntries(folder, node);
}

void PresetManager::collectLeaves(const Entry& node, std::vector<Entry>& out)
{
    // A childless node is copied as it is, including its empty children vector.
    if (node.children.empty())
    {
        out.push_back(node);
        return;
    }
    for (const auto& child : node.children)
        collectLeaves(child, out);
}

//==============================================================================
void PresetManager::setCurrent(const Entry& entry)
{
    const juce::ScopedLock sl(lock);
    current = entry;
    // The current preset is kept as a leaf copy, so any subtree is dropped.
    current.children.clear();
    hasCurrent = true;
}

void PresetManager::clearCurrent()
{
    const juce::ScopedLock sl(lock);
    hasCurrent = false;
}

bool PresetManager::isCurrent(const Entry& entry) const
{
    const juce::ScopedLock sl(lock);
    return hasCurrent && samePreset(entry, current);
}

bool PresetManager::samePreset(const Entry& a, const Entry& b)
{
    if (a.kind != b.kind)
        return false;
    // Only identity fields are compared: names and banks may differ, and a user entry's resource
    // or a factory entry's file is ignored.
    return a.kind == Kind::user ? a.file == b.file : a.resource == b.resource;
}

bool PresetManager::isCurrentUserPresetSelected() const
{
    const juce::ScopedLock sl(lock);
    return hasCurrent && current.kind == Kind::user;
}

// The caller holds the lock.
int PresetManager::findCurrentIndex() const
{
    if (!hasCurrent)
        return -1;
    // With duplicate identities the lowest index wins.
    for (size_t i = 0; i < leaves.size(); ++i)
        if (samePreset(leaves[i], current))
            return (int) i;
    return -1;
}

int PresetManager::getCurrentIndex() const
{
    const juce::ScopedLock sl(lock);
    return findCurrentIndex();
}

std::optional<PresetManager::Entry> PresetManager::getCurrentPreset() const
{
    const juce::ScopedLock sl(lock);
    const int index = findCurrentIndex();
    if (index < 0)
        return std::nullopt;
    return leaves[(size_t) index];
}

juce::ValueTree PresetManager::captureCurrentPreset() const
{
    const juce::ScopedLock sl(lock);
    if (!hasCurrent)
        return {};

    juce::ValueTree node(currentPresetStateId);
    if (current.kind == Kind::user)
    {
        node.setProperty(kindId, "user", nullptr);
        node.setProperty(fileId, current.file.getFullPathName(), nullptr);
    }
    else
    {
        node.setProperty(kindId, "factory", nullptr);
        node.setProperty(resourceId, current.resource, nullptr);
    }
    return node;
}

bool PresetManager::identityToProbe(const juce::ValueTree& node, Entry& probe)
{
    probe = Entry();
    if (!node.isValid() || node.getType() != currentPresetStateId)
        return false;

    // Any kind text other than "user", including a missing property, reads as factory.
    probe.kind = node.getProperty(kindId).toString() == "user" ? Kind::user : Kind::factory;
    // Catalogue files always have absolute paths, so a relative or empty text can match none;
    // it gives no file rather than one resolved against the working folder.
    if (const auto path = node.getProperty(fileId).toString(); juce::File::isAbsolutePath(path))
        probe.file = juce::File(path);
    // The resource is read whatever the kind; samePreset ignores it for user probes.
    probe.resource = node.getProperty(resourceId).toString();
    return true;
}

bool PresetManager::matchesIdentity(const Entry& entry, const juce::ValueTree& node)
{
    Entry probe;
    return identityToProbe(node, probe) && samePreset(entry, probe);
}

void PresetManager::restoreCurrentPreset(const juce::ValueTree& node)
{
    Entry probe;
    // A node that names nothing clears the current preset without a rescan.
    if (!identityToProbe(node, probe))
    {
        clearCurrent();
        return;
    }

    auto scan = scanWith(factoryRoot);
    const juce::ScopedLock sl(lock);
    // Cleared first, so a node that matches no leaf leaves no current preset.
    hasCurrent = false;
    applyScan(std::move(scan));
    for (const auto& e : leaves)
    {
        if (samePreset(e, probe))
        {
            // setCurrent locks again; the critical section is re-entrant, so this does not
            // deadlock.
            setCurrent(e);
            break;
        }
    }
}

std::optional<PresetManager::StartupPreset> PresetManager::setCurrentToStartupPreset(const juce::ValueTree& identity)
{
    // The inner block ends the lock before the possible disk read in loadPreset.
    std::optional<Entry> match, init;
    {
        auto scan = scanWith(factoryRoot);
        const juce::ScopedLock sl(lock);
        applyScan(std::move(scan));

        Entry probe;
        const bool hasProbe = identityToProbe(identity, probe);
        for (const auto& e : leaves)
        {
            // The first matching leaf is kept; later duplicates are skipped.
            if (hasProbe && !match && samePreset(e, probe))
                match = e;
            // The fallback is the first factory leaf with an empty bank named exactly "Init".
            if (!init && e.kind == Kind::factory && e.bank.isEmpty() && e.name == "Init")
                init = e;
        }
    }

    if (match)
    {
        // The load runs without the lock: it may read a user file from disk.
        StartupPreset result;
        juce::String error;
        // On failure the error is logged and control drops to the Init fallback, which is marked
        // current with stateLoaded left false.
        if (loadPreset(*match, result.info, error))
        {
            setCurrent(*match);
            result.entry = *match;
            result.stateLoaded = true;
            return result;
        }
        diagnostics::log("startup preset " + match->name + " could not be loaded: " + error);
    }

    if (init)
    {
        setCurrent(*init);
        StartupPreset result;
        result.entry = *init;
        return result;
    }

    // Neither a loadable match nor Init exists, so no preset is current.
    clearCurrent();
    return std::nullopt;
}

void PresetManager::setCurrentToInit()
{
    // An invalid tree gives no probe, so only the Init search can succeed; the result is
    // discarded.
    setCurrentToStartupPreset(juce::ValueTree());
}
} // namespace tormeldrizzek

#pragma once
// The preset catalogue (factory presets embedded in the plug-in and the user's preset files in
// the presets folder), the preset file operations and the current preset with its identity.
// Callers are on the message thread, except that the host may capture the current preset while
// it saves a project from another thread; the re-entrant lock guards the catalogue and the
// current preset. The audio thread never calls here.
#include "presets/FactoryPresetTable.h"
#include "presets/PresetInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tormeldrizzek
{
class PresetManager
{
public:
    enum class Kind : std::int32_t
    {
        factory = 0,
        user = 1
    };

    // One node of the catalogue tree: a preset when it has no children, a folder otherwise.
    struct Entry
    {
        Kind kind = Kind::factory;
        juce::String name;
        juce::String bank;     // factory presets only
        juce::String resource; // factory presets only, e.g. "Boom_xml"
        juce::File file;       // user presets only
        std::vector<Entry> children;
    };

    // One complete catalogue: the tree and its leaves in depth-first order.
    struct Scan
    {
        Entry root;
        std::vector<Entry> leaves;
    };

    // The startup choice: the entry made current, and its parsed preset when it was loaded.
    struct StartupPreset
    {
        Entry entry;
        PresetInfo info;
        bool stateLoaded = false;
    };

    // Reads the factory presets embedded in the plug-in.
    PresetManager();
    // Reads the factory presets from another table (tests and tools).
    explicit PresetManager(const FactoryPresetTable& factoryPresets);

    //==============================================================================
    // Preset files (message thread).
    static juce::ValueTree wrapPreset(const juce::ValueTree& state, const juce::String& name, const juce::String& bank);
    static bool savePreset(const juce::ValueTree& state, const juce::String& name, const juce::String& bank,
                           const juce::File& file, juce::String& error);
    static bool parsePresetXml(const juce::String& xmlText, const juce::String& fallbackName, PresetInfo& info,
                               juce::String& error);
    static bool parsePresetFile(const juce::File& file, PresetInfo& info, juce::String& error);
    // Reads the preset a catalogue leaf names: a user entry from its file, a factory entry from
    // its resource. Takes no lock.
    bool loadPreset(const Entry& entry, PresetInfo& info, juce::String& error) const;

    //==============================================================================
    // Catalogue.
    // TD_PRESETS_DIR when it holds an absolute path, else Halvek/TormelDrizzek/Presets under the
    // user application-data folder; read at every call; never created here.
    static juce::File getPresetsDirectory();
    // A new catalogue from the embedded resources and the disk; touches no member.
    static Scan buildScan();
    static Scan buildScan(const FactoryPresetTable& factoryPresets);
    // Rebuilds the catalogue; the current preset stays as it is.
    void rescan();
    Entry getTree() const;
    int getNumPresets() const;
    // A copy of the list entry at `index`; empty when out of range.
    std::optional<Entry> getPreset(int index) const;
    // Appends one user preset node per *.xml file of `folder`, sorted by file name.
    static void addUserEntries(const juce::File& folder, Entry& node);
    // Appends copies of the node's leaves, depth-first; a node without children is itself a leaf.
    static void collectLeaves(const Entry& node, std::vector<Entry>& leaves);

    //==============================================================================
    // Current preset and its CurrentPreset identity node.
    void setCurrent(const Entry& entry);
    void clearCurrent();
    bool isCurrent(const Entry& entry) const;
    // Same side, and the same file (user) or the same resource name (factory).
    static bool samePreset(const Entry& a, const Entry& b);
    bool isCurrentUserPresetSelected() const;
    // The first list index holding the current preset, or -1.
    int getCurrentIndex() const;
    std::optional<Entry> getCurrentPreset() const;
    // The CurrentPreset node of the current preset; an invalid tree when there is none.
    // May run on the host's thread while it saves.
    juce::ValueTree captureCurrentPreset() const;
    // Reads a CurrentPreset node into `probe` (reset first); false when it names no preset.
    static bool identityToProbe(const juce::ValueTree& node, Entry& probe);
    static bool matchesIdentity(const Entry& entry, const juce::ValueTree& node);
    // Rescans and makes the catalogue entry the node names current, or none. The identity is
    // only matched against the catalogue, never opened by itself.
    void restoreCurrentPreset(const juce::ValueTree& node);
    // Rescans and makes the preset the settings' node names current, loading it; falls back to
    // the factory "Init", marked current but not loaded. Empty when neither exists.
    std::optional<StartupPreset> setCurrentToStartupPreset(const juce::ValueTree& identity);
    // Rescans and marks "Init" current without loading it.
    void setCurrentToInit();

private:
    // A catalogue of the given factory node and the presets folder as it is now.
    static Scan scanWith(Entry factory);
    // Moves the scan into the members; the caller holds the lock.
    void applyScan(Scan&& scan);
    int findCurrentIndex() const;

    juce::CriticalSection lock;
    Entry root;
    std::vector<Entry> leaves;
    Entry current;
    bool hasCurrent = false;
    const FactoryPresetTable factoryPresets;
    // The factory presets are compiled in and never change, so they are read once; every scan
    // lists only the user's folder again.
    const Entry factoryRoot;

    JUCE_DECLARE_NON_COPYABLE(PresetManager)
};
} // namespace tormeldrizzek

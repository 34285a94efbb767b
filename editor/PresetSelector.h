#pragma once
// The preset selector: a combo box that holds no items. Its pop-up is a menu built afresh from
// the preset catalogue each time it opens, with the current preset ticked, the startup preset
// marked " (default)" and an item that makes the current preset the startup preset.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "presets/PresetManager.h"

namespace tormeldrizzek
{
class PresetSelector : public juce::ComboBox
{
public:
    explicit PresetSelector(PresetManager& presetManager);

    // Rescans the catalogue and shows the menu attached to the selector.
    void showPopup() override;
    // The menu that showPopup shows: "Factory" and, when user presets exist, "User", then
    // "Set current to default" when a preset in the catalogue is current.
    juce::PopupMenu buildMenu();
    // Where and how showPopup shows it: attached to the selector, at least as wide as it, with
    // rows as tall as those of the window's other drop-downs.
    juce::PopupMenu::Options popupOptions();
    // Adds the entries as items (presets) and submenus (folders), recursively.
    void addEntriesToMenu(juce::PopupMenu& menu, const std::vector<PresetManager::Entry>& entries,
                          const juce::ValueTree& defaultNode);
    // Hands the current preset's identity to onStoreDefaultPreset.
    void setCurrentAsDefault();

    PresetManager& presetManager;
    // Each may be empty.
    std::function<void(const PresetManager::Entry&)> onPresetChosen;
    std::function<juce::ValueTree()> defaultPresetProvider;
    std::function<void(const juce::ValueTree&)> onStoreDefaultPreset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetSelector)
};
} // namespace tormeldrizzek

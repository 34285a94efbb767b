#pragma once
// The preset strip of the status bar: previous, the selector, next and save. It reaches the
// processor only through PresetControls, and the settings file and the rest of the window only
// through its four callbacks, which the window may set at any time after construction.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/ControlInterfaces.h"
#include "editor/PresetSelector.h"

namespace tormeldrizzek
{
class PresetBar : public juce::Component
{
public:
    explicit PresetBar(PresetControls& controls);

    // Shows the current catalogue preset's name, or nothing, without a change notification.
    void refreshSelectorText();
    // Reads the preset and applies it with the fade; a failure changes nothing but the message.
    void loadPreset(const PresetManager::Entry& entry);
    // Loads the neighbour of the current preset in the catalogue, wrapping at both ends.
    void stepPreset(int delta);
    // Opens the asynchronous save dialog on proposedSaveFile().
    void savePreset();
    // What the save dialog's result does: the name gets ".xml", and a file that already exists
    // under that name (in whatever case the file system matches) is replaced only after the
    // "File already exists" question is answered with Overwrite. `dialogAskedAboutChosen` says
    // that the dialog itself asked before it returned `chosen` (the framework's own dialog does,
    // about the very name it returns); an empty file (cancelled) does nothing.
    void saveChosenFile(const juce::File& chosen, bool dialogAskedAboutChosen);
    // Saves the processor's state as a preset file and makes it the current preset. A file that
    // the preset menu will not list is named on the message line with the reason.
    void savePresetTo(const juce::File& file);

    // The file the save dialog proposes: the current user preset's own file, else the current
    // preset's name (or "Untitled") with ".xml" in the presets folder.
    juce::File proposedSaveFile() const;
    // A chosen file with ".xml" kept, or with its extension replaced by (or given) ".xml".
    static juce::File withPresetExtension(const juce::File& chosen);
    // The save dialog lists the presets already there and asks before one is replaced.
    static constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode
                                           | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting;

    void resized() override;

    // Each may be empty.
    std::function<juce::ValueTree()> defaultPresetProvider;
    std::function<void(const juce::ValueTree&)> onStoreDefaultPreset;
    std::function<void(const juce::String&)> onMessage;
    std::function<void()> onPresetLoaded;

private:
    PresetControls& controls;
    PresetManager& presetManager;

public:
    PresetSelector selector;
    juce::DrawableButton previousButton{ juce::String(), juce::DrawableButton::ImageFitted };
    juce::DrawableButton nextButton{ juce::String(), juce::DrawableButton::ImageFitted };
    juce::DrawableButton saveButton{ juce::String(), juce::DrawableButton::ImageFitted };

private:
    std::unique_ptr<juce::FileChooser> fileChooser;
    // The open "File already exists" question; closed with the bar.
    juce::ScopedMessageBox replaceQuestion;
    // The preset that last failed to load and the current preset at that moment: while the
    // current one is still the same, previous and next go on from the refused preset, so a
    // broken file in the list does not stop them for good.
    std::optional<PresetManager::Entry> refused;
    std::optional<PresetManager::Entry> currentWhenRefused;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};
} // namespace tormeldrizzek

#include "editor/PresetBar.h"

#include <IconData.h>

#include "editor/FileDialogLook.h"
#include "editor/PluginLookAndFeel.h"

namespace tormeldrizzek
{
namespace
{
void setIcon(juce::DrawableButton& button, const char* data, int size)
{
    // An icon that does not parse leaves the button without an image rather than failing.
    if (auto icon = parseIcon(data, size))
        button.setImages(icon.get());
}

bool samePresetOrNone(const std::optional<PresetManager::Entry>& a, const std::optional<PresetManager::Entry>& b)
{
    if (!a.has_value() || !b.has_value())
        return a.has_value() == b.has_value();
    return PresetManager::samePreset(*a, *b);
}
} // namespace

PresetBar::PresetBar(PresetControls& c) : controls(c), presetManager(c.getPresetManager()), selector(presetManager)
{
    selector.onPresetChosen = [this](const PresetManager::Entry& entry) { loadPreset(entry); };
    selector.defaultPresetProvider = [this] {
        return defaultPresetProvider ? defaultPresetProvider() : juce::ValueTree();
    };
    selector.onStoreDefaultPreset = [this](const juce::ValueTree& node) {
        if (onStoreDefaultPreset)
            onStoreDefaultPreset(node);
    };

    setIcon(previousButton, IconData::previous_svg, IconData::previous_svgSize);
    setIcon(nextButton, IconData::next_svg, IconData::next_svgSize);
    setIcon(saveButton, IconData::save_svg, IconData::save_svgSize);

    previousButton.onClick = [this] { stepPreset(-1); };
    nextButton.onClick = [this] { stepPreset(1); };
    saveButton.onClick = [this] { savePreset(); };

    addAndMakeVisible(previousButton);
    addAndMakeVisible(nextButton);
    addAndMakeVisible(saveButton);
    addAndMakeVisible(selector);
}

void PresetBar::refreshSelectorText()
{
    const auto current = presetManager.getCurrentPreset();
    selector.setText(current ? current->name : juce::String(), juce::dontSendNotification);
}

void PresetBar::loadPreset(const PresetManager::Entry& entry)
{
    PresetInfo info;
    juce::String error;
    if (!presetManager.loadPreset(entry, info, error))
    {
        refused = entry;
        currentWhenRefused = presetManager.getCurrentPreset();
        if (onMessage)
            onMessage(error);
        return;
    }
    refused.reset();

    // Holds the message thread while the processor fades out (up to about 100 ms) and applies.
    controls.applyPresetState(info.state);
    // Applying a state clears the current preset, so it is set afterwards.
    presetManager.setCurrent(entry);
    refreshSelectorText();

    if (onMessage)
        onMessage({});
    if (onPresetLoaded)
        onPresetLoaded();

    if (info.version > presetFormatVersion && onMessage)
        onMessage(entry.name + " was saved by a newer version of this plugin; some settings may not have loaded.");
    // What the preset could not bring is said last: it is the more specific of the two.
    if (const auto leftOut = controls.describeLeftOut(entry.name); leftOut.isNotEmpty() && onMessage)
        onMessage(leftOut);
}

void PresetBar::stepPreset(int delta)
{
    presetManager.rescan();
    const int n = presetManager.getNumPresets();
    if (n == 0)
        return;

    int i = presetManager.getCurrentIndex();
    if (refused.has_value() && samePresetOrNone(currentWhenRefused, presetManager.getCurrentPreset()))
        for (int k = 0; k < n; ++k)
            if (const auto entry = presetManager.getPreset(k); entry && PresetManager::samePreset(*entry, *refused))
                i = k;
    int target = 0;
    if (i < 0)
        target = delta < 1 ? n - 1 : 0;
    else
        target = ((i + delta) % n + n) % n;

    if (auto entry = presetManager.getPreset(target))
        loadPreset(*entry);
}

juce::File PresetBar::proposedSaveFile() const
{
    const auto current = presetManager.getCurrentPreset();
    if (current && presetManager.isCurrentUserPresetSelected())
        return current->file;

    const juce::String name = current ? current->name : juce::String("Untitled");
    return PresetManager::getPresetsDirectory().getChildFile(name).withFileExtension("xml");
}

juce::File PresetBar::withPresetExtension(const juce::File& chosen)
{
    if (chosen.hasFileExtension("xml"))
        return chosen;
    return chosen.withFileExtension("xml");
}

void PresetBar::savePreset()
{
    // Failing to create the folder is not fatal: the dialog may still save elsewhere.
    PresetManager::getPresetsDirectory().createDirectory();

    fileChooser =
        std::make_unique<juce::FileChooser>("Save preset as", proposedSaveFile(), "*.xml", true, false, nullptr);
    // A desktop's dialog helper may or may not ask before it returns an existing file (newer
    // zenity ignores the framework's request to); only the framework's own dialog surely does.
    const bool dialogAsks = !juce::FileChooser::isPlatformDialogAvailable();
    fileChooser->launchAsync(saveDialogFlags, [safeThis = juce::Component::SafePointer<PresetBar>(this),
                                               dialogAsks](const juce::FileChooser& fc) {
        if (safeThis != nullptr)
            safeThis->saveChosenFile(fc.getResult(), dialogAsks);
    });
    lookAfterOpenedFileDialog(getLookAndFeel());
}

void PresetBar::saveChosenFile(const juce::File& chosen, bool dialogAskedAboutChosen)
{
    if (chosen == juce::File())
        return;
    const juce::File file = withPresetExtension(chosen);
    // The dialog checked the name as typed; ".xml" is added only now, so "User 10" names the
    // existing "User 10.xml" without the dialog knowing. exists() asks the file system, which
    // answers for another letter case too where it treats that as the same file.
    if (!file.exists() || (dialogAskedAboutChosen && file == chosen))
    {
        savePresetTo(file);
        return;
    }
    auto options = juce::MessageBoxOptions::makeOptionsOkCancel(
        juce::MessageBoxIconType::WarningIcon, "File already exists",
        "There's already a file called: " + file.getFullPathName() + "\n\nAre you sure you want to overwrite it?",
        "Overwrite", "Cancel", this);
    replaceQuestion = juce::AlertWindow::showScopedAsync(
        options, [safeThis = juce::Component::SafePointer<PresetBar>(this), file](int result) {
            if (safeThis != nullptr && result != 0)
                safeThis->savePresetTo(file);
        });
}

void PresetBar::savePresetTo(const juce::File& file)
{
    const juce::String name = file.getFileNameWithoutExtension();
    const juce::File folder = file.getParentDirectory();
    // Only folders inside the presets folder are banks; the folder itself is not one.
    const juce::String bank =
        folder.isAChildOf(PresetManager::getPresetsDirectory()) ? folder.getFileName() : juce::String();

    const juce::ValueTree state = controls.capturePresetState();
    juce::String error;
    if (!PresetManager::savePreset(state, name, bank, file, error))
    {
        if (onMessage)
            onMessage(error);
        return;
    }

    presetManager.rescan();
    PresetManager::Entry saved;
    saved.kind = PresetManager::Kind::user;
    saved.name = name;
    saved.file = file;
    presetManager.setCurrent(saved);
    refreshSelectorText();
    // The state did not change, so the panels need no refresh.
    if (!onMessage)
        return;
    // The dialog can make folders at any depth and leave the presets folder; say where the
    // preset went rather than let it vanish from the menu.
    const bool listed = presetManager.getCurrentIndex() >= 0;
    onMessage(listed ? juce::String()
                     : file.getFullPathName()
                           + " was saved, but the preset menu lists only the presets folder and the folders directly "
                             "inside it.");
}

void PresetBar::resized()
{
    auto area = getLocalBounds();
    saveButton.setBounds(area.removeFromRight(24));
    area.removeFromRight(4);
    nextButton.setBounds(area.removeFromRight(18));
    previousButton.setBounds(area.removeFromLeft(18));
    area.removeFromLeft(4);
    selector.setBounds(area);
}
} // namespace tormeldrizzek

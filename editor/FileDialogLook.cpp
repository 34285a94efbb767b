#include "editor/FileDialogLook.h"

#include "editor/PluginLookAndFeel.h"

namespace tormeldrizzek
{
namespace
{
const juce::Identifier returnOpensTypedPath("tdReturnOpensTypedPath");
const juce::Identifier promptTakesLook("tdPromptTakesLook");

juce::Button* newFolderButtonOf(juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == TRANS("New Folder"))
            return button;
        if (auto* deeper = newFolderButtonOf(*child))
            return deeper;
    }
    return nullptr;
}

// The prompt is a window of its own, made by the button's click, so it inherits nothing from the
// dialog; it is the modal component as soon as the click has made it.
void lookAfterNewFolderPrompt(juce::FileChooserDialogBox& dialog, juce::LookAndFeel& look)
{
    auto* button = newFolderButtonOf(dialog);
    if (button == nullptr || button->getProperties().contains(promptTakesLook))
        return;
    button->getProperties().set(promptTakesLook, true);
    button->onClick = [&look, standard = std::move(button->onClick)] {
        if (standard)
            standard();
        if (auto* prompt = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent()))
            applyPromptLook(*prompt, look);
    };
}
} // namespace

void lookAfterOpenedFileDialog(juce::LookAndFeel& look)
{
    // The framework's dialog enters its modal state inside the launch; a helper's is another
    // process and leaves nothing modal here.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent()))
        applyFileDialogLook(*dialog, look);
}

void applyFileDialogLook(juce::FileChooserDialogBox& dialog, juce::LookAndFeel& look)
{
    dialog.setLookAndFeel(&look);
    // The dialog took its background colour from the default look when it was made.
    dialog.setBackgroundColour(accentColour());
    // Its title is laid out only when its content is; lay it out again in the new fonts.
    if (auto* content = dialog.getContentComponent())
        content->resized();
    dialog.repaint();
    lookAfterNewFolderPrompt(dialog, look);
}

void applyPromptLook(juce::AlertWindow& prompt, juce::LookAndFeel& look)
{
    juce::TextEditor* firstBox = nullptr;
    for (auto* child : prompt.getChildren())
    {
        auto* box = dynamic_cast<juce::TextEditor*>(child);
        if (box == nullptr)
            continue;
        // The box kept the font and outline of the default look it was made in.
        box->removeColour(juce::TextEditor::outlineColourId);
        box->setFont(look.getAlertWindowMessageFont());
        box->applyFontToAllText(look.getAlertWindowMessageFont());
        if (firstBox == nullptr)
            firstBox = box;
    }
    // Lays the prompt out again in the new fonts.
    prompt.setLookAndFeel(&look);
    if (firstBox == nullptr)
        return;
    // The prompt's buttons come first in its focus order, so the window's own focus would go to
    // them; level with them, the box (which lies above them) comes first.
    firstBox->setExplicitFocusOrder(1);
    firstBox->grabKeyboardFocus();
    prompt.repaint();
}

void openTypedFilePathOnReturn(juce::FileBrowserComponent& browser, juce::TextEditor& filenameBox)
{
    auto& properties = filenameBox.getProperties();
    if (properties.contains(returnOpensTypedPath))
        return;
    properties.set(returnOpensTypedPath, true);

    // The box and its handler belong to the browser, so neither reference outlives its object.
    filenameBox.onReturnKey = [&browser, &filenameBox, standard = std::move(filenameBox.onReturnKey)] {
        if (!standard)
            return;
        const auto typed = filenameBox.getText();
        const bool namesAFile = !browser.isSaveMode() && typed.containsChar(juce::File::getSeparatorChar())
                                && browser.getRoot().getChildFile(typed).existsAsFile();
        // The framework moves to the file's folder and leaves its name in the box...
        standard();
        // ...where its second Return would open it.
        if (namesAFile)
            standard();
    };
}
} // namespace tormeldrizzek

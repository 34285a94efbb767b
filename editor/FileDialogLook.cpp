#include "editor/FileDialogLook.h"

#include "editor/PluginLookAndFeel.h"

namespace tormeldrizzek
{
namespace
{
const juce::Identifier returnOpensTypedPath("tdReturnOpensTypedPath");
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
}

void openTypedFilePathOnReturn(juce::FileBrowserComponent& browser, juce::TextEditor& filenameBox)
{
    auto& properties = filenameBox.getProperties();
    if (properties.contains(returnOpensTypedPath))
        return;
    properties.set(returnOpensTypedPath, true);

    // The box and its handler belong to the browser, so neither reference outlives its object.
    filenameBox.onReturnKey = [&browser, &filenameBox, standard = std::move(filenameBox.onReturnKey)]
    {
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

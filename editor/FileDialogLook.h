#pragma once
// Where the desktop has no dialog helper, the framework shows a file dialog of its own. It opens
// as a window of its own, outside the editor, and so would be drawn in the framework's default
// look; these give it the product's.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// Message thread, right after a file chooser was launched: when the chooser opened the
// framework's own dialog, it takes `look` (which must outlive the chooser) and the editor's
// accent background. A desktop dialog helper's window is left alone.
void lookAfterOpenedFileDialog(juce::LookAndFeel& look);

// Gives one framework file dialog `look` and the accent background, and the same look to the
// "New Folder" prompt it opens later.
void applyFileDialogLook(juce::FileChooserDialogBox& dialog, juce::LookAndFeel& look);

// Gives a dialog's prompt `look` and puts the keyboard focus in its first text box, so that a
// name can be typed at once.
void applyPromptLook(juce::AlertWindow& prompt, juce::LookAndFeel& look);

// Return on a typed path to an existing file opens that file, in a dialog for opening files; the
// framework's own handling only moves to the file's folder and waits for a second Return. Safe
// to call again for the same box.
void openTypedFilePathOnReturn(juce::FileBrowserComponent& browser, juce::TextEditor& filenameBox);
} // namespace tormeldrizzek

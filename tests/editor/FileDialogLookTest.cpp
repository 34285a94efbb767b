// The framework's own file dialog (shown where the desktop has no dialog helper) in the product's
// look, and a typed path to a file opened by one Return.
#include "editor/FileDialogLook.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/PresetBar.h"
#include "support/TempFolder.h"
#include "support/MessagePump.h"
#include "StandInScreen.h"

#include <gtest/gtest.h>

namespace td = tormeldrizzek;
using td::testsupport::TempFolder;

namespace
{
// The framework's blue-grey window and widget colours.
const juce::uint32 frameworkWindow = 0xFF323E44;
const juce::uint32 frameworkWidget = 0xFF263238;

template <typename T>
T* firstDescendant(juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<T*>(child))
            return match;
        if (auto* deeper = firstDescendant<T>(*child))
            return deeper;
    }
    return nullptr;
}

juce::Button* buttonNamed(juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* deeper = buttonNamed(*child, text))
            return deeper;
    }
    return nullptr;
}

struct OpenRecorder : juce::FileBrowserListener
{
    void selectionChanged() override {}
    void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked(const juce::File& file) override { opened.add(file); }
    void browserRootChanged(const juce::File&) override {}
    juce::Array<juce::File> opened;
};

class FileDialogLookTest : public ::testing::Test
{
protected:
    void SetUp() override { td::setAccentColourIndex(0); }
    void TearDown() override { td::setAccentColourIndex(0); }

    juce::ScopedJuceInitialiser_GUI gui;
    td::PluginLookAndFeel lookAndFeel;
    TempFolder files;
};
} // namespace

TEST_F(FileDialogLookTest, FileBrowserColoursAreTheProducts)
{
    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFF1E1E1E },
        { juce::AlertWindow::backgroundColourId, 0xFF1E1E1E },
        { juce::ListBox::backgroundColourId, 0xFF1E1E1E },
        { juce::FileChooserDialogBox::titleTextColourId, 0xFFFFFFFF },
        { juce::DirectoryContentsDisplayComponent::textColourId, 0xFFFFFFFF },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xFFFFFFFF },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xFF000000 },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, 0xFF2A2A2A },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, 0xFFFFFFFF },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xFF2A2A2A },
        { juce::FileBrowserComponent::filenameBoxTextColourId, 0xFFFFFFFF },
        { juce::TextEditor::backgroundColourId, 0xFF2A2A2A },
        { juce::TextEditor::textColourId, 0xFFFFFFFF },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookAndFeel.findColour(c.id).getARGB(), c.argb) << std::hex << c.id;
}

// Sets the accent to a colour other than the default, then checks that applyFileDialogLook
// attaches the look to both the dialog and the browser inside it, and gives the dialog the accent
// as its background.
TEST_F(FileDialogLookTest, TheFrameworksDialogTakesTheLookAndTheAccentBackground)
{
    // Gives the browser's list one file, so the snapshot has a row to draw as well as empty space.
    files.folder.getChildFile("scale.scl").replaceWithText("! s\n");
    // Index 3 is a different colour from index 0, which the fixture restores afterwards, so the
    // background check below cannot pass by leftover state.
    td::setAccentColourIndex(3);

    juce::Component host;
    host.setBounds(0, 0, 640, 480);
    // Declared before the dialog, so it is destroyed after the dialog that holds a reference to
    // it.
    juce::FileBrowserComponent browser(juce::FileBrowserComponent::openMode
                                           | juce::FileBrowserComponent::canSelectFiles,
                                       files.folder, nullptr, nullptr);
    // Made as the framework makes it, inside a component here so that no desktop window is needed.
    juce::FileChooserDialogBox dialog("Select a Scala scale", {}, browser, false,
                                      browser.findColour(juce::AlertWindow::backgroundColourId), &host);
    // The dialog fills the 640 by 480 host, so the snapshot covers its whole area.
    dialog.setBounds(host.getLocalBounds());

    td::applyFileDialogLook(dialog, lookAndFeel);
    EXPECT_EQ(&dialog.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(&browser.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(dialog.getBackgroundColour(), td::accentColour());

    // Snapshot at scale 1.0 with children included, so every widget's paint reaches the pixel
    // count below.
    const auto image = dialog.createComponentSnapshot(dialog.getLocalBounds(), true, 1.0f);
    int frameworkPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto argb = image.getPixelAt(x, y).getARGB();
            // Only exact ARGB matches are counted; anti-aliased blends of the two framework
            // colours are not.
            frameworkPixels += argb == frameworkWindow || argb == frameworkWidget ? 1 : 0;
        }
    EXPECT_EQ(frameworkPixels, 0);
    // Two pixels in from the left edge at mid-height lies in the dialog's own border, where the
    // accent background shows.
    EXPECT_EQ(image.getPixelAt(2, image.getHeight() / 2).getARGB(), td::accentColour().getARGB());
    // Detaches the dialog from the fixture's look before the dialog goes out of scope.
    dialog.setLookAndFeel(nullptr);
}

// One Return on a typed path opens a file only in open mode; in both cases shown, a folder path
// only makes it the new root.
TEST_F(FileDialogLookTest, OneReturnOnATypedPathOpensTheFile)
{
    auto sub = files.folder.getChildFile("scales");
    sub.createDirectory();
    const auto scale = sub.getChildFile("19edo.scl");
    scale.replaceWithText("! 19\n");

    // Each case gives the mode, the path typed, whether exactly one open is expected, and the root
    // expected afterwards. Every case ends at sub: a typed file moves the browser to the file's
    // folder, and a typed folder becomes the root.
    const struct
    {
        int mode;
        juce::File typed;
        bool opens;
        juce::File root;
    } cases[] = {
        { juce::FileBrowserComponent::openMode, scale, true, sub },
        // A folder's path only moves there; nothing is opened.
        { juce::FileBrowserComponent::openMode, sub, false, sub },
        // A save dialog keeps its two steps: one Return must not write over a file.
        { juce::FileBrowserComponent::saveMode, scale, false, sub },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed.getFullPathName() + (c.mode == juce::FileBrowserComponent::saveMode ? " save" : " open"));
        // Each case gets a fresh browser rooted at the parent folder, so the root checked
        // afterwards is only the result of the typed path.
        juce::FileBrowserComponent browser(c.mode | juce::FileBrowserComponent::canSelectFiles, files.folder, nullptr,
                                           nullptr);
        browser.setLookAndFeel(&lookAndFeel);
        browser.setSize(500, 400);
        OpenRecorder recorder;
        browser.addListener(&recorder);

        // The first TextEditor found in child order is treated as the filename box that receives
        // the typed path.
        auto* nameBox = firstDescendant<juce::TextEditor>(browser);
        ASSERT_NE(nameBox, nullptr);
        // False means the text is set without a change notification, so nothing happens until
        // Return is pressed.
        nameBox->setText(c.typed.getFullPathName(), false);
        // Calls keyPressed directly, so the box does not need keyboard focus.
        nameBox->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The box hands its Return on through a message.
        td::testsupport::pumpPendingMessages();

        EXPECT_EQ(browser.getRoot(), c.root);
        if (c.opens)
        {
            // Exactly one entry, so a single Return must not report the file as opened twice.
            ASSERT_EQ(recorder.opened.size(), 1);
            EXPECT_EQ(recorder.opened[0], c.typed);
        }
        else
        {
            EXPECT_TRUE(recorder.opened.isEmpty());
        }
        // The recorder is declared after the browser and so destroyed before it at the end of each
        // iteration; removing it first keeps the browser from holding a pointer to a destroyed
        // listener.
        browser.removeListener(&recorder);
        browser.setLookAndFeel(nullptr);
    }
}

// The New Folder button's prompt must open as one modal AlertWindow in the product's look, even
// after the look has been applied twice.
TEST_F(FileDialogLookTest, NewFolderPromptTakesTheLookAndFocusesItsTextBox)
{
    td::testsupport::addStandInScreenWhenNoneIsConnected();
    juce::Component host;
    host.setBounds(0, 0, 640, 480);
    juce::FileBrowserComponent browser(juce::FileBrowserComponent::saveMode
                                           | juce::FileBrowserComponent::canSelectFiles,
                                       files.folder, nullptr, nullptr);
    // True asks the dialog to warn before it overwrites a file.
    juce::FileChooserDialogBox dialog("Save preset as", {}, browser, true,
                                      browser.findColour(juce::AlertWindow::backgroundColourId), &host);
    dialog.setBounds(host.getLocalBounds());
    td::applyFileDialogLook(dialog, lookAndFeel);
    // Looked after twice (a dialog's look may be applied again): the prompt still opens once.
    td::applyFileDialogLook(dialog, lookAndFeel);

    auto* newFolder = buttonNamed(dialog, "New Folder");
    ASSERT_NE(newFolder, nullptr);
    // Calling an empty std::function would throw, so the test stops here if the button has no
    // handler.
    ASSERT_TRUE((bool) newFolder->onClick);
    newFolder->onClick();

    auto* prompt = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(prompt, nullptr);
    // A count of one shows that applying the look a second time did not hook the button twice.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_EQ(&prompt->getLookAndFeel(), &lookAndFeel);
    auto* nameBox = prompt->getTextEditor("Folder Name");
    ASSERT_NE(nameBox, nullptr);
    // The name box uses the look's Oxanium font. Only the typeface names are compared, not the
    // sizes.
    EXPECT_EQ(nameBox->getFont().getTypefaceName(), lookAndFeel.oxaniumFont(10.0f).getTypefaceName());
    EXPECT_EQ(nameBox->findColour(juce::TextEditor::outlineColourId).getARGB(), 0xFFE8E8E8u);
    // When the prompt's window takes the keyboard focus, it goes to the name box first.
    const auto traverser = prompt->createKeyboardFocusTraverser();
    // The traverser's default component is the box that gets focus first.
    EXPECT_EQ(traverser->getDefaultComponent(prompt), nameBox);

    prompt->exitModalState(0);
    // The dismissed prompt deletes itself through a posted message.
    td::testsupport::pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
}

// Saving over an existing preset raises a "File already exists" question in the product's look,
// and cancelling it leaves the file untouched.
TEST_F(FileDialogLookTest, ReplacingAPresetAsksFirstInTheProductsLook)
{
    td::testsupport::addStandInScreenWhenNoneIsConnected();
    const auto existing = files.folder.getChildFile("Mine.xml");
    existing.replaceWithText("<TormelDrizzekPreset/>");

    juce::Component host;
    host.setBounds(0, 0, 640, 480);
    // The framework's own dialog, made as its file chooser makes it from the save button's flags.
    const int flags = td::PresetBar::saveDialogFlags;
    // Rooted at the file itself, so the browser starts with that file selected, as the assertion
    // at 231 checks.
    juce::FileBrowserComponent browser(flags, existing, nullptr, nullptr);
    // The overwrite warning is switched on only if PresetBar::saveDialogFlags carries
    // warnAboutOverwriting.
    juce::FileChooserDialogBox dialog("Save preset as", {}, browser,
                                      (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
                                      browser.findColour(juce::AlertWindow::backgroundColourId), &host);
    dialog.setBounds(host.getLocalBounds());
    td::applyFileDialogLook(dialog, lookAndFeel);
    ASSERT_EQ(browser.getSelectedFile(0), existing);

    auto* save = buttonNamed(dialog, "Save");
    ASSERT_NE(save, nullptr);
    // The question is not modal yet when onClick returns, so the test pumps messages until an
    // AlertWindow becomes the current modal component.
    save->onClick();
    td::testsupport::pumpMessagesUntil(
        [] { return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent()) != nullptr; },
        5000);
    auto* question = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "File already exists");
    EXPECT_EQ(&question->getLookAndFeel(), &lookAndFeel);

    const auto image = question->createComponentSnapshot(question->getLocalBounds(), true, 1.0f);
    int frameworkPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto argb = image.getPixelAt(x, y).getARGB();
            frameworkPixels += argb == frameworkWindow || argb == frameworkWidget ? 1 : 0;
        }
    EXPECT_EQ(frameworkPixels, 0);
    // Four pixels in from the right at mid-height is expected to be 0xFF1E1E1E, the same value the
    // look gives AlertWindow::backgroundColourId.
    EXPECT_EQ(image.getPixelAt(image.getWidth() - 4, image.getHeight() / 2).getARGB(), 0xFF1E1E1Eu);
    // Its buttons stay inside it.
    for (auto* child : question->getChildren())
        if (dynamic_cast<juce::TextButton*>(child) != nullptr)
            EXPECT_TRUE(question->getLocalBounds().contains(child->getBounds())) << child->getBounds().toString();

    // Cancelling keeps the file and leaves the dialog open.
    question->exitModalState(0);
    // The dismissed question is removed through posted messages, so pumping continues until no
    // modal component remains.
    td::testsupport::pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_EQ(existing.loadFileAsString(), "<TormelDrizzekPreset/>");
}

// The value box of a slider in a real window: when the window gets the system's keyboard focus
// back after the box was opened (as a host's window under a window manager gives it, late), the
// keys go into the box and not to the slider that held the focus before.
#include "core/PluginProcessor.h"
#include "editor/AmpPanel.h"
#include "editor/ComponentSearch.h"
#include "editor/PluginEditor.h"
#include "editor/RowSlider.h"
#include "editor/SliderWidgets.h"
#include "support/ProcessorTestSupport.h"
#include "support/VirtualDisplay.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace td = tormeldrizzek;

namespace
{
class ValueBoxFocusTest : public ::testing::Test
{
protected:
    // First, so that the framework finds the display when it opens its first window.
    td::testsupport::VirtualDisplay display;
    juce::ScopedJuceInitialiser_GUI gui;
    td::testsupport::IsolatedSettings settings;
};

td::RowSlider& attackSlider(td::PluginEditor& editor)
{
    auto* panel = td::descendantsOf<td::AmpPanel>(editor).front();
    for (auto* row : td::descendantsOf<td::SliderRow>(*panel))
        if (row->label.getText() == "Attack")
            if (auto* slider = dynamic_cast<td::RowSlider*>(&row->slider))
                return *slider;
    ADD_FAILURE() << "no Attack row";
    return *td::descendantsOf<td::RowSlider>(editor).front();
}
} // namespace

TEST_F(ValueBoxFocusTest, TheOpenedBoxTakesTheKeysWhenTheWindowGetsTheFocusBack)
{
    if (!td::testsupport::VirtualDisplay::available())
        GTEST_SKIP() << "no display, and Xvfb could not be started";
    td::TormelDrizzekProcessor processor;
    auto editor = std::make_unique<td::PluginEditor>(processor);
    editor->addToDesktop(0);
    editor->setVisible(true);
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    auto& attack = attackSlider(*editor);

    // An earlier click left the focus on the slider; then the window lost the system's focus
    // (the host's own window, or the window manager, took it).
    editor->toFront(true);
    td::testsupport::pumpMessagesUntil([&] { return peer->isFocused(); }, 5000);
    attack.grabKeyboardFocus();
    ASSERT_TRUE(attack.hasKeyboardFocus(false));
    peer->handleFocusLoss();
    ASSERT_FALSE(attack.hasKeyboardFocus(false));

    // The value box opens, and the window gets the focus back as it does when the system's
    // focus arrives.
    attack.showTextBox();
    auto* box = attack.openValueBox();
    ASSERT_NE(box, nullptr);
    peer->handleFocusGain();
    EXPECT_EQ(box, attack.openValueBox());
    EXPECT_TRUE(box->hasKeyboardFocus(false));
    EXPECT_FALSE(attack.hasKeyboardFocus(false));

    // End goes into the box (the caret to the end of the text) and leaves Attack where it was.
    const double before = attack.getValue();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE(focused, nullptr);
    focused->keyPressed(juce::KeyPress(juce::KeyPress::endKey));
    EXPECT_EQ(attack.getValue(), before);
    attack.hideTextBox(true);
    editor->removeFromDesktop();
}

/*
 * Tests a StatusBar built on a processor held by ProcessorWithTree. They check the layout of its
 * preset bar and four icon buttons, their names, icons and child order, and that the palette
 * button advances the global accent index before calling onPalette. Each remaining button calls
 * only its own optional callback. Wired as the window wires it, the panic button sets the
 * processor's allNotesOffRequested flag, and the next processBlock clears it. The fixture's
 * TearDown puts the accent index back to 0, so no test inherits another's accent.
 */
#include "editor/PluginLookAndFeel.h"
#include "editor/StatusBar.h"

#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

namespace td = tormeldrizzek;
using namespace tormeldrizzek::moduletest;

namespace
{
class StatusBarTest : public ::testing::Test
{
protected:
    // Declared before the bar, so the processor exists when the bar is built from it and outlives
    // it.
    ProcessorWithTree host;
    td::StatusBar bar{ host.processor };

    // The accent index is global state shared by all tests.
    void TearDown() override { td::setAccentColourIndex(0); }

    // Left-to-right order, which is also their order among the bar's children.
    std::vector<juce::DrawableButton*> buttons()
    {
        return { &bar.paletteButton, &bar.infoButton, &bar.dataFolderButton, &bar.panicButton };
    }
};

TEST_F(StatusBarTest, LayoutAtTheWindowsWidth)
{
    // Buttons sit on a 28-pixel pitch (24 wide plus a 4-pixel gap) from the left. The 280-pixel
    // preset bar is centred: (1144 − 280) / 2 = 432. The 24-pixel row is centred in 40: (40 − 24)
    // / 2 = 8.
    bar.setBounds(8, 464, 1144, 40);
    EXPECT_EQ(bar.presetBar.getBounds(), juce::Rectangle<int>(432, 8, 280, 24));
    const int lefts[] = { 0, 28, 56, 84 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(buttons()[i]->getBounds(), juce::Rectangle<int>(lefts[i], 8, 24, 24)) << i;
}

TEST_F(StatusBarTest, LowBarCentresItsPiecesOnAShorterRow)
{
    // 20 high: a 12-pixel row at 8; the 24-pixel pieces centred on it start at 2.
    bar.setBounds(0, 0, 1144, 20);
    EXPECT_EQ(bar.presetBar.getY(), 2);
    for (auto* button : buttons())
        EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(button->getX(), 2, 24, 24));
}

TEST_F(StatusBarTest, NarrowBarGivesTheLaterButtonsWhatIsLeft)
{
    // 40 wide: Palette gets a full piece at 0, Info the remaining 12 pixels (centred: x 28 - 6).
    bar.setBounds(0, 0, 40, 40);
    EXPECT_EQ(bar.paletteButton.getX(), 0);
    // 28 + (12 − 24) / 2 = 22. The preset bar's x of −120 shows that centring is not clamped when
    // the bar is wider than the strip.
    EXPECT_EQ(bar.infoButton.getX(), 28 + (12 - 24) / 2);
    EXPECT_EQ(bar.presetBar.getX(), (40 - 280) / 2);
}

TEST_F(StatusBarTest, ButtonsAreNamedAndCarryTheirIcons)
{
    const char* names[] = { "Palette", "Info", "Data folder", "Panic" };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(buttons()[i]->getName(), names[i]);
        EXPECT_NE(buttons()[i]->getNormalImage(), nullptr) << names[i];
        EXPECT_TRUE(buttons()[i]->isVisible());
    }
    // The preset bar is the first child, then the buttons in their order.
    ASSERT_EQ(bar.getNumChildComponents(), 5);
    EXPECT_EQ(bar.getChildComponent(0), &bar.presetBar);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar.getChildComponent(i + 1), buttons()[(size_t) i]);
}

TEST_F(StatusBarTest, PaletteAdvancesTheAccentBeforeItsCallbackAndWithoutOne)
{
    // From 6 a click gives 7; the next click wraps 7 to 0, whose colour is 0xFF008080.
    td::setAccentColourIndex(6);
    bar.paletteButton.onClick();
    EXPECT_EQ(td::accentColourIndex(), 7);

    int seenByCallback = -1;
    bar.onPalette = [&] { seenByCallback = td::accentColourIndex(); };
    bar.paletteButton.onClick();
    // The callback already sees 0, so the index moves before onPalette runs.
    EXPECT_EQ(seenByCallback, 0);
    EXPECT_EQ(td::accentColour(), juce::Colour(0xFF008080));
}

TEST_F(StatusBarTest, EachButtonCallsItsOwnCallbackAndEmptyOnesDoNothing)
{
    // Unset callbacks: clicking is harmless.
    bar.infoButton.onClick();
    bar.dataFolderButton.onClick();
    bar.panicButton.onClick();

    juce::StringArray calls;
    bar.onInfo = [&] { calls.add("info"); };
    bar.onDataFolder = [&] { calls.add("folder"); };
    bar.onPanic = [&] { calls.add("panic"); };
    bar.dataFolderButton.onClick();
    bar.panicButton.onClick();
    bar.infoButton.onClick();
    // Calls arrive in click order, and each button reaches only its own callback.
    EXPECT_EQ(calls, juce::StringArray({ "folder", "panic", "info" }));
}

TEST_F(StatusBarTest, PanicWiredAsTheWindowDoesSilencesTheNextBlock)
{
    // Prepared before processBlock is called.
    host.processor.prepareToPlay(48000.0, 256);
    bar.onPanic = [this] { host.processor.allNotesOffRequested = true; };
    bar.panicButton.onClick();
    EXPECT_TRUE(host.processor.allNotesOffRequested.load());

    // The next block takes the request.
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    host.processor.processBlock(buffer, midi);
    // Handling the block consumes the request and clears the flag.
    EXPECT_FALSE(host.processor.allNotesOffRequested.load());
    host.processor.releaseResources();
}

TEST_F(StatusBarTest, PresetBarIsBuiltOnTheSameControls)
{
    // The preset bar reads the processor's preset list: the selector shows "Init", and one step
    // forward shows "Boom".
    bar.presetBar.refreshSelectorText();
    EXPECT_EQ(bar.presetBar.selector.getText(), "Init");
    bar.presetBar.stepPreset(1);
    EXPECT_EQ(bar.presetBar.selector.getText(), "Boom");
}

TEST_F(StatusBarTest, RendersWithTheLookAndFeel)
{
    td::PluginLookAndFeel lookAndFeel;
    bar.setLookAndFeel(&lookAndFeel);
    bar.setBounds(0, 0, 1144, 40);
    EXPECT_TRUE(rendersSomething(bar));
    // Detached before the local look-and-feel is destroyed.
    bar.setLookAndFeel(nullptr);
}
} // namespace

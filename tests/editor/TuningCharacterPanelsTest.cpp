// The tuning and character panels: every choice goes through its control interface, the button
// row follows the tuning source, and the warm filter's text follows its slider.
#include "editor/CharacterPanel.h"
#include "editor/GuiFonts.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/TuningPanel.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace tormeldrizzek
{
namespace
{
using namespace paneltest;

// The panel is declared last so it is destroyed before the fake controls it was built on;
// framework comes first so JUCE is set up before any component exists.
class TuningPanelTest : public ::testing::Test
{
protected:
    // Built on demand so that a test can set the fake's state first.
    TuningPanel& makePanel()
    {
        // Each call replaces the previous panel, so a test can change the fake and build again.
        panel = std::make_unique<TuningPanel>(controls);
        panel->setBounds(0, 0, 280, 96);
        return *panel;
    }

    // Children are found by type in tree order; .at(0) throws if none exists, which turns a
    // missing child into a test error.
    WheelComboBox& sourceBox() { return *descendantsOf<WheelComboBox>(*panel).at(0); }
    juce::DrawableButton& lockButton() { return *descendantsOf<juce::DrawableButton>(*panel).at(0); }
    ButtonRow& buttonRow() { return *descendantsOf<ButtonRow>(*panel).at(0); }
    StatusRow& statusRow() { return *descendantsOf<StatusRow>(*panel).at(0); }

    juce::TextButton& textButton(const juce::String& text)
    {
        for (auto* button : descendantsOf<juce::TextButton>(*panel))
            if (button->getButtonText() == text)
                return *button;
        // Records the failure but still returns a button so the test can go on; if the panel has
        // no text buttons at all, .at(0) throws.
        ADD_FAILURE() << "no button " << text;
        return *descendantsOf<juce::TextButton>(*panel).at(0);
    }

    // The message line: the one label that is not a row's own.
    juce::Label& messageLabel()
    {
        // Only direct children are searched, so labels inside the rows are skipped.
        for (auto* child : panel->getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return *label;
        ADD_FAILURE() << "no message label";
        return statusRow().label;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    PluginLookAndFeel lookAndFeel;
    FakeTuningControls controls;
    std::unique_ptr<TuningPanel> panel;
};

TEST_F(TuningPanelTest, MenuHoldsScalaAndMtsEspOnly)
{
    makePanel();
    auto& box = sourceBox();
    ASSERT_EQ(box.getNumItems(), 2);
    EXPECT_EQ(box.getItemText(0), "Scala Files");
    // Ids 2 and 3 only. A twelveEd2 source has no item, so the box shows empty text for it (see
    // the next test).
    EXPECT_EQ(box.getItemId(0), 2);
    EXPECT_EQ(box.getItemText(1), "MTS-ESP");
    EXPECT_EQ(box.getItemId(1), 3);
    EXPECT_EQ(box.getText(), "Scala Files");
    // Building the panel reads the source without setting it.
    EXPECT_TRUE(controls.sourceCalls.empty());
    EXPECT_EQ(statusRow().label.getText(), "Scala: custom.scl");
}

TEST_F(TuningPanelTest, LayoutAndButtonsFollowTheSource)
{
    struct Case
    {
        TuningSource source;
        const char* menuText;
        bool loadButtons, reset;
        int statusY;
    };
    // With the load buttons shown the status row sits at 48, without them at 24, and Reset appears
    // only for Scala.
    const Case cases[] = {
        { TuningSource::twelveEd2, "", true, false, 48 },
        { TuningSource::scala, "Scala Files", true, true, 48 },
        { TuningSource::mtsEsp, "MTS-ESP", false, false, 24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menuText);
        controls.source = c.source;
        makePanel();
        EXPECT_EQ(sourceBox().getText(), c.menuText);
        EXPECT_EQ(buttonRow().isVisible(), c.loadButtons);
        EXPECT_EQ(textButton("Load .scl").isVisible(), c.loadButtons);
        EXPECT_EQ(textButton("Load .kbm").isVisible(), c.loadButtons);
        EXPECT_EQ(textButton("Reset").isVisible(), c.reset);
        EXPECT_EQ(statusRow().getBounds(), juce::Rectangle<int>(0, c.statusY, 280, 24));
        // Two lines high, ending 2 pixels above the panel's bottom edge under the button row.
        EXPECT_EQ(messageLabel().getBounds(), juce::Rectangle<int>(4, c.statusY + 22, 272, 22));
        EXPECT_TRUE(controls.sourceCalls.empty());
    }
}

TEST_F(TuningPanelTest, FixedLayout)
{
    makePanel();
    auto* heading = headingOf(*panel, "Tuning");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->getBounds(), juce::Rectangle<int>(0, 0, 280, 24));
    EXPECT_EQ(heading->rightControl, &sourceBox());
    // The 120-pixel box is flush right (160 to 280), inset 2 pixels vertically. The 18-pixel
    // padlock ends at 156, leaving a 4-pixel gap before the box.
    EXPECT_EQ(sourceBox().getBounds(), juce::Rectangle<int>(160, 2, 120, 20));
    EXPECT_EQ(lockButton().getBounds(), juce::Rectangle<int>(138, 2, 18, 20));
    EXPECT_EQ(buttonRow().getBounds(), juce::Rectangle<int>(0, 24, 280, 24));
    // Three buttons in a 280-pixel row: 88 pixels each with 4-pixel gaps.
    EXPECT_EQ(textButton("Load .scl").getBounds(), juce::Rectangle<int>(4, 2, 88, 20));
    EXPECT_EQ(textButton("Load .kbm").getBounds(), juce::Rectangle<int>(96, 2, 88, 20));
    EXPECT_EQ(textButton("Reset").getBounds(), juce::Rectangle<int>(188, 2, 88, 20));
}

TEST_F(TuningPanelTest, ChoosingMtsEspHidesTheButtonsAndClearsTheMessage)
{
    makePanel();
    // A message set first, to show that switching source clears it.
    panel->reportError("broken.scl could not be read.");
    controls.status = "MTS-ESP: no master";
    // A synchronous notification runs the box's change handler at once, as a user's pick does.
    sourceBox().setSelectedId(3, juce::sendNotificationSync);

    ASSERT_EQ(controls.sourceCalls.size(), 1u);
    EXPECT_EQ(controls.sourceCalls.front(), TuningSource::mtsEsp);
    EXPECT_FALSE(buttonRow().isVisible());
    EXPECT_FALSE(textButton("Reset").isVisible());
    EXPECT_EQ(statusRow().getY(), 24);
    // 24 + 22 for the status row at 24.
    EXPECT_EQ(messageLabel().getY(), 46);
    EXPECT_EQ(messageLabel().getText(), "");
    EXPECT_EQ(statusRow().label.getText(), "MTS-ESP: no master");

    // And back to Scala Files: all three buttons again.
    sourceBox().setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(controls.sourceCalls.back(), TuningSource::scala);
    EXPECT_TRUE(textButton("Load .scl").isVisible());
    EXPECT_TRUE(textButton("Load .kbm").isVisible());
    EXPECT_TRUE(textButton("Reset").isVisible());
    EXPECT_EQ(statusRow().getY(), 48);
}

TEST_F(TuningPanelTest, ResetGoesThroughTheControlsAndClearsTheMessage)
{
    makePanel();
    panel->reportError("mapping.kbm could not be read.");
    // Reset goes through the controls once, clears the message and shows the status the fake
    // reports after its reset.
    textButton("Reset").onClick();
    EXPECT_EQ(controls.resets, 1);
    EXPECT_EQ(messageLabel().getText(), "");
    EXPECT_EQ(statusRow().label.getText(), "Scala: 12ed2, C262 linear");
}

TEST_F(TuningPanelTest, LoadButtonsCallTheirCallbacks)
{
    makePanel();
    // Unset callbacks: nothing happens.
    textButton("Load .scl").onClick();
    textButton("Load .kbm").onClick();

    int scl = 0, kbm = 0;
    panel->onLoadScl = [&] { ++scl; };
    panel->onLoadKbm = [&] { ++kbm; };
    textButton("Load .scl").onClick();
    EXPECT_EQ(scl, 1);
    EXPECT_EQ(kbm, 0);
    textButton("Load .kbm").onClick();
    EXPECT_EQ(kbm, 1);
    // The load buttons never reset the tuning.
    EXPECT_EQ(controls.resets, 0);
}

TEST_F(TuningPanelTest, PadlockLocksTheTuning)
{
    makePanel();
    auto& lock = lockButton();
    EXPECT_TRUE(lock.getClickingTogglesState());
    EXPECT_FALSE(lock.getToggleState());
    EXPECT_TRUE(controls.lockCalls.empty());
    auto* unlockedImage = lock.getNormalImage();
    ASSERT_NE(unlockedImage, nullptr);

    // What a click does to a toggling button.
    lock.setToggleState(true, juce::sendNotificationSync);
    ASSERT_FALSE(controls.lockCalls.empty());
    EXPECT_TRUE(controls.lockCalls.back());
    EXPECT_TRUE(controls.isTuningLocked());
    // The closed padlock replaces the open one.
    EXPECT_NE(lock.getNormalImage(), nullptr);
    // Pointer comparison: locking swaps in a different drawable, and unlocking restores the very
    // same open-padlock drawable.
    EXPECT_NE(lock.getNormalImage(), unlockedImage);

    lock.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(controls.lockCalls.back());
    EXPECT_FALSE(controls.isTuningLocked());
    EXPECT_EQ(lock.getNormalImage(), unlockedImage);
}

TEST_F(TuningPanelTest, PadlockStartsFromTheProcessorWithoutSettingIt)
{
    // The panel reads the lock state at construction without calling back into the controls.
    controls.isLocked = true;
    makePanel();
    EXPECT_TRUE(lockButton().getToggleState());
    EXPECT_TRUE(controls.lockCalls.empty());
}

TEST_F(TuningPanelTest, RefreshFollowsTheProcessor)
{
    makePanel();
    controls.source = TuningSource::mtsEsp;
    controls.status = "MTS-ESP: Pythagorean";
    // refresh rereads source and status and moves the layout, without calling setSource.
    panel->refresh();
    EXPECT_EQ(sourceBox().getText(), "MTS-ESP");
    EXPECT_FALSE(buttonRow().isVisible());
    EXPECT_EQ(statusRow().getY(), 24);
    EXPECT_EQ(statusRow().label.getText(), "MTS-ESP: Pythagorean");
    EXPECT_TRUE(controls.sourceCalls.empty());

    controls.status = "MTS-ESP: no master";
    // refreshStatus updates only the status text.
    panel->refreshStatus();
    EXPECT_EQ(statusRow().label.getText(), "MTS-ESP: no master");
}

TEST_F(TuningPanelTest, MessageLineShowsAndClears)
{
    makePanel();
    panel->reportError("Drop one .scl and one .kbm file at a time.");
    EXPECT_EQ(messageLabel().getText(), "Drop one .scl and one .kbm file at a time.");
    // An empty message clears the line.
    panel->reportError({});
    EXPECT_EQ(messageLabel().getText(), "");

    auto& label = messageLabel();
    EXPECT_EQ(label.getFont().getTypefacePtr(), guiFonts::oxanium());
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 10.0f);
    EXPECT_EQ(label.findColour(juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ(label.getBorderSize(), juce::BorderSize<int>(0));
}

TEST_F(TuningPanelTest, RendersThePadlockTile)
{
    makePanel();
    panel->setLookAndFeel(&lookAndFeel);
    EXPECT_TRUE(rendersSomething(*panel));
    const auto image = panel->createComponentSnapshot(panel->getLocalBounds());
    // The padlock's top-left pixel is exactly the accent colour, so its tile is filled with the
    // accent.
    EXPECT_EQ(image.getPixelAt(138, 2).getARGB(), accentColour().getARGB());
    panel->setLookAndFeel(nullptr);
}

TEST_F(TuningPanelTest, PadlockIconFillsItsBoxInBothStates)
{
    makePanel();
    auto& lock = lockButton();
    EXPECT_EQ(lock.getBounds(), juce::Rectangle<int>(138, 2, 18, 20));
    for (const bool locked : { false, true })
    {
        lock.setToggleState(locked, juce::dontSendNotification);
        EXPECT_TRUE(iconFillsItsButton(lock)) << locked << " " << iconBoundsOf(lock).toString();
    }
}

class CharacterPanelTest : public ::testing::Test
{
protected:
    CharacterPanel& makePanel()
    {
        // Built on the host's tree for the bound parameters and on the fake for quality; every
        // quality change is counted.
        panel = std::make_unique<CharacterPanel>(host.tree, controls);
        panel->setBounds(0, 0, 280, 96);
        panel->onQualityChanged = [this] { ++qualityChangedCalls; };
        return *panel;
    }

    ComboRow& comboRow(const juce::String& caption)
    {
        for (auto* row : descendantsOf<ComboRow>(*panel))
            if (row->label.getText() == caption)
                return *row;
        ADD_FAILURE() << "no row " << caption;
        return *descendantsOf<ComboRow>(*panel).at(0);
    }

    // The panel's only SliderRow is the warm filter's.
    SliderRow& warmRow() { return *descendantsOf<SliderRow>(*panel).at(0); }

    // The label beside the warm slider: the panel's one direct label child.
    juce::Label& warmValueLabel()
    {
        for (auto* child : panel->getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return *label;
        ADD_FAILURE() << "no warm value label";
        return warmRow().label;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    PluginLookAndFeel lookAndFeel;
    TreeHost host;
    FakeModuleControls controls;
    std::unique_ptr<CharacterPanel> panel;
    int qualityChangedCalls = 0;
};

TEST_F(CharacterPanelTest, FixedLayout)
{
    makePanel();
    auto* heading = headingOf(*panel, "Character");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->getBounds(), juce::Rectangle<int>(0, 0, 280, 24));
    EXPECT_EQ(heading->rightControl, nullptr);
    EXPECT_EQ(comboRow("Polyphony").getBounds(), juce::Rectangle<int>(0, 24, 280, 24));
    EXPECT_EQ(comboRow("Quality").getBounds(), juce::Rectangle<int>(0, 48, 280, 24));
    EXPECT_EQ(warmRow().label.getText(), "Warm Filter");
    EXPECT_EQ(warmRow().slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(warmRow().slider.findColour(juce::Slider::backgroundColourId), juce::Colour(0xff1e1e1e));
    EXPECT_EQ(warmValueLabel().getJustificationType(), juce::Justification::centredRight);
}

// The warm filter's text ends at x 276 with the row 4 pixels before it; it is as wide as its
// longest setting needs in its font, and at least 27 pixels.
TEST_F(CharacterPanelTest, WarmFilterTextHasTheRoomItsLongestSettingNeeds)
{
    makePanel();
    panel->setLookAndFeel(&lookAndFeel);
    // Laid out again after the look and feel is set, because the label's width depends on that
    // look and feel's font.
    panel->resized();
    auto& label = warmValueLabel();
    const auto font = lookAndFeel.getLabelFont(label);
    float widest = 0.0f;
    for (const auto* text : { "3 kHz", "6 kHz", "9 kHz", "12 kHz", "15 kHz", "18 kHz", "Off" })
        widest = std::max(widest, juce::GlyphArrangement::getStringWidth(font, text));
    // width = max(27, ceil(widest)). The label ends at 276, and the row ends 4 pixels before it:
    // 276 − width − 4 = 272 − width.
    const int width = std::max(27, (int) std::ceil(widest));
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(276 - width, 72, width, 24));
    EXPECT_EQ(warmRow().getBounds(), juce::Rectangle<int>(0, 72, 272 - width, 24));
    // In this font the settings need more than the 27-pixel minimum.
    EXPECT_GT(width, 27);
    panel->setLookAndFeel(nullptr);
}

TEST_F(CharacterPanelTest, PolyphonyIsBoundToMono)
{
    makePanel();
    auto& combo = comboRow("Polyphony").combo;
    ASSERT_EQ(combo.getNumItems(), 3);
    EXPECT_EQ(combo.getItemText(0), "Poly");
    EXPECT_EQ(combo.getItemText(1), "Mono");
    EXPECT_EQ(combo.getItemText(2), "Mono Legato");
    EXPECT_EQ(combo.getItemId(0), 1);
    EXPECT_EQ(combo.getSelectedId(), 1);

    // Item id 3 ("Mono Legato") stores 2 in "mono", so the value is id − 1; the host setting 1
    // selects id 2.
    combo.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(host.value("mono"), 2.0f);
    host.setValue("mono", 1.0f);
    EXPECT_EQ(combo.getSelectedId(), 2);
}

TEST_F(CharacterPanelTest, QualityMenuSetsPartialsThroughTheControls)
{
    makePanel();
    auto& combo = comboRow("Quality").combo;
    const char* texts[] = { "Low (64)", "Medium (128)", "High (256)", "Insane (512)" };
    const int partials[] = { 64, 128, 256, 512 };
    ASSERT_EQ(combo.getNumItems(), 4);
    EXPECT_EQ(combo.getSelectedId(), 4); // the fake starts at 512
    EXPECT_TRUE(controls.qualityCalls.empty());
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(combo.getItemText(i), texts[i]);
        EXPECT_EQ(combo.getItemId(i), i + 1);
    }
    // From the top down, so every pick is a change.
    for (int i = 0; i < 4; ++i)
    {
        combo.setSelectedId(i + 1, juce::sendNotificationSync);
        // Each pick calls setQuality once and onQualityChanged once.
        ASSERT_EQ((int) controls.qualityCalls.size(), i + 1);
        EXPECT_EQ(controls.qualityCalls.back(), partials[i]);
        EXPECT_EQ(qualityChangedCalls, i + 1);
    }
}

TEST_F(CharacterPanelTest, StoredQualitySelectsItsItemWithoutSettingIt)
{
    struct Case
    {
        int quality, id;
    };
    // Values up to 64 select Low, exactly 128 and 256 select their own items, and every other
    // listed value (100, 200, 512, 4096) selects Insane.
    const Case cases[] = {
        { 16, 1 }, { 64, 1 }, { 100, 4 }, { 128, 2 }, { 200, 4 }, { 256, 3 }, { 512, 4 }, { 4096, 4 }
    };
    makePanel();
    auto& combo = comboRow("Quality").combo;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.quality);
        controls.quality = c.quality;
        panel->refresh();
        EXPECT_EQ(combo.getSelectedId(), c.id);
        // At construction too.
        CharacterPanel fresh(host.tree, controls);
        EXPECT_EQ(descendantsOf<ComboRow>(fresh).at(1)->combo.getSelectedId(), c.id);
    }
    // Neither refresh nor construction writes the quality back or fires onQualityChanged.
    EXPECT_TRUE(controls.qualityCalls.empty());
    EXPECT_EQ(qualityChangedCalls, 0);
}

TEST_F(CharacterPanelTest, WarmTextFollowsTheSlider)
{
    makePanel();
    // A reference dynamic_cast throws if the parameter is not a choice.
    auto& warm = dynamic_cast<juce::AudioParameterChoice&>(host.parameter("warmFilter"));
    const auto& choices = warm.choices;
    // The default is the last choice.
    EXPECT_EQ(warmValueLabel().getText(), choices[choices.size() - 1]);

    // The slider value indexes the choices directly, and moving it writes the same value to the
    // parameter.
    warmRow().slider.setValue(0.0, juce::sendNotificationSync);
    EXPECT_EQ(warmValueLabel().getText(), choices[0]);
    EXPECT_EQ(host.value("warmFilter"), 0.0f);

    // The host moves it: the slider and the text follow.
    host.setValue("warmFilter", 2.0f);
    EXPECT_EQ(warmRow().slider.getValue(), 2.0);
    EXPECT_EQ(warmValueLabel().getText(), choices[2]);

    // The slider's maximum is the last choice.
    warmRow().slider.setValue(warmRow().slider.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ(warmValueLabel().getText(), choices[choices.size() - 1]);
}

TEST_F(CharacterPanelTest, WarmTextStartsFromTheParameter)
{
    // Set before the panel exists, so construction must read it.
    host.setValue("warmFilter", 1.0f);
    makePanel();
    EXPECT_EQ(warmValueLabel().getText(),
              dynamic_cast<juce::AudioParameterChoice&>(host.parameter("warmFilter")).choices[1]);
}

// A tree whose "warmFilter" is missing, or is not a choice, leaves the text at "Off".
TEST_F(CharacterPanelTest, WarmTextWithoutAChoiceParameterStaysOff)
{
    // false leaves "warmFilter" out of the layout; true adds it as a float parameter instead of a
    // choice.
    for (bool asFloat : { false, true })
    {
        SCOPED_TRACE(asFloat);
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{ "mono", 1 }, "Mono",
                                                                juce::StringArray{ "Poly", "Mono" }, 0));
        if (asFloat)
            layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{ "warmFilter", 1 }, "Warm Filter",
                                                                   0.0f, 6.0f, 2.0f));
        TreeHost other(std::move(layout));
        CharacterPanel odd(other.tree, controls);
        odd.setBounds(0, 0, 280, 96);
        juce::Label* label = nullptr;
        // Keeps the last direct Label child.
        for (auto* child : odd.getChildren())
            if (auto* l = dynamic_cast<juce::Label*>(child))
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), "Off");
        auto* row = descendantsOf<SliderRow>(odd).at(0);
        row->slider.setValue(1.0, juce::sendNotificationSync);
        odd.refresh();
        EXPECT_EQ(label->getText(), "Off");
    }
}

TEST_F(CharacterPanelTest, Renders)
{
    makePanel();
    panel->setLookAndFeel(&lookAndFeel);
    EXPECT_TRUE(rendersSomething(*panel));
    panel->setLookAndFeel(nullptr);
}

// A file name too long for the message line loses its middle, not its start, its extension or
// the rest of the sentence; messages that fit are shown as they are.
TEST_F(TuningPanelTest, AVeryLongFileNameIsShortenedInTheMiddle)
{
    makePanel();
    const juce::String name = "Cello_sustained_open_strings_recorded_in_the_small_hall_take_three_final_mix_v2.wav";
    panel->reportError(name + " could not be found.");
    const auto shown = messageLabel().getText();
    EXPECT_TRUE(shown.startsWith("Cello_sus")) << shown;
    EXPECT_TRUE(shown.endsWith("mix_v2.wav could not be found.")) << shown;
    EXPECT_TRUE(shown.contains("...")) << shown;
    // " could not be found." is 20 characters long, so staying under name + 20 shows that part of
    // the name was removed.
    EXPECT_LT(shown.length(), name.length() + 20);
    // Nothing of it is wider than the line, and the label wraps rather than squeezes.
    EXPECT_EQ(messageLabel().getMinimumHorizontalScale(), 1.0f);
    const auto font = messageLabel().getFont();
    // 272 is the message label's width; no space-separated word, the shortened name included, is
    // wider.
    for (const auto& word : juce::StringArray::fromTokens(shown, " ", ""))
        EXPECT_LE(juce::GlyphArrangement::getStringWidth(font, word), 272.0f) << word;

    for (const juce::String& fits : { juce::String("broken.scl could not be read."),
                                      juce::String("seven.scl, line 3: the note count \"seven\" is not a whole "
                                                   "number, and so on for a second line.") })
    {
        panel->reportError(fits);
        // Messages that fit come back unchanged.
        EXPECT_EQ(messageLabel().getText(), fits);
    }
}
} // namespace
} // namespace tormeldrizzek

// The filter panel: the type menu goes through FilterControls, the keytrack toggle swaps the
// cutoff row for the keytrack-steps row, and every row moves its own parameter.
#include "editor/FilterPanel.h"
#include "editor/PluginLookAndFeel.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tormeldrizzek
{
namespace
{
using namespace paneltest;

// Fixture with a fixed 568 by 168 panel. Every bounds rectangle in these tests assumes that size.
// onTypeChanged counts how often the panel reports a type edit.
class FilterPanelTest : public ::testing::Test
{
protected:
    FilterPanelTest()
    {
        panel.setBounds(0, 0, 568, 168);
        panel.onTypeChanged = [this] { ++typeChangedCalls; };
    }

    // The panel is expected to hold exactly one WheelComboBox. A count other than one is recorded
    // as a failure.
    WheelComboBox& typeBox()
    {
        auto boxes = descendantsOf<WheelComboBox>(panel);
        EXPECT_EQ(boxes.size(), 1u);
        return *boxes.front();
    }

    // The keytrack toggle is expected to be the panel's only DrawableButton.
    juce::DrawableButton& keytrackButton()
    {
        auto buttons = descendantsOf<juce::DrawableButton>(panel);
        EXPECT_EQ(buttons.size(), 1u);
        return *buttons.front();
    }

    // The two rows that share the bottom place: the cutoff's and the keytrack steps'.
    SliderRow* bottomRowWithSuffix(const juce::String& suffix)
    {
        // The cutoff row and the keytrack-steps row both occupy the full-width bottom strip from y
        // 144. They are told apart only by their value suffix: " Hz" for cutoff, " st" for steps.
        for (auto* row : sliderRowsAt(panel, { 0, 144, 568, 24 }))
            if (row->slider.getTextValueSuffix() == suffix)
                return row;
        return nullptr;
    }

    // Members are built in declaration order: the framework first, and the panel last, after the
    // tree host, the fake controls and the tap it is constructed from.
    juce::ScopedJuceInitialiser_GUI framework;
    PluginLookAndFeel lookAndFeel;
    TreeHost host;
    FakeFilterControls controls;
    SpectrumTap tap;
    FilterPanel panel{ host.tree, controls, tap };
    int typeChangedCalls = 0;
};

// The menu order differs from the ids. Each id is the filter type plus one: "Bypass" is listed
// first but has id 2 (type 1), and "Formant" is listed last with id 6 (type 5).
TEST_F(FilterPanelTest, MenuListsTheTypesInDisplayOrder)
{
    struct Item
    {
        const char* text;
        int id;
    };
    const Item expected[] = { { "Bypass", 2 },     { "3-pole Diode LPF", 1 }, { "4-pole Ladder LPF", 4 },
                              { "4-Pole BPF", 3 }, { "2-pole HPF", 5 },       { "Notch", 7 },
                              { "Comb", 8 },       { "Formant", 6 } };
    auto& box = typeBox();
    ASSERT_EQ(box.getNumItems(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(box.getItemText(i), expected[i].text);
        EXPECT_EQ(box.getItemId(i), expected[i].id);
    }
    // filterTypeText takes a type in 0..7. Type 8 and type -1 fall outside that range and give an
    // empty string.
    EXPECT_EQ(FilterPanel::filterTypeText(8), juce::String());
    EXPECT_EQ(FilterPanel::filterTypeText(-1), juce::String());
}

TEST_F(FilterPanelTest, MenuShowsTheProcessorTypeAtConstruction)
{
    // The fixture's fake starts at Bypass, type 1.
    EXPECT_EQ(typeBox().getText(), "Bypass");
    // Building the panel only reads the type: no set call is made and the callback is not run.
    EXPECT_TRUE(controls.setCalls.empty());
    EXPECT_EQ(typeChangedCalls, 0);
}

TEST_F(FilterPanelTest, PickingATypeSetsItThroughTheControls)
{
    struct Case
    {
        const char* text;
        FilterType type;
    };
    // Each type here is the item's id minus one, for example "Comb" has id 8 and sets type 7.
    const Case cases[] = {
        { "Formant", 5 }, { "Bypass", 1 }, { "3-pole Diode LPF", 0 }, { "Comb", 7 }, { "4-Pole BPF", 2 }
    };
    auto& box = typeBox();
    int calls = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The item is found by its text. Selecting it with sendNotificationSync runs the panel's
        // handler before setSelectedItemIndex returns.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == c.text)
                box.setSelectedItemIndex(i, juce::sendNotificationSync);
        ++calls;
        // Each pick adds exactly one set call and exactly one callback, so the counts advance
        // together.
        ASSERT_EQ((int) controls.setCalls.size(), calls);
        EXPECT_EQ(controls.setCalls.back(), c.type);
        EXPECT_EQ(typeChangedCalls, calls);
    }
}

TEST_F(FilterPanelTest, TypeChangeWithoutCallbackIsHarmless)
{
    panel.onTypeChanged = nullptr;
    // Id 4 is "4-pole Ladder LPF", which sets type 3. With the callback cleared, the set still
    // happens.
    typeBox().setSelectedId(4, juce::sendNotificationSync);
    ASSERT_EQ(controls.setCalls.size(), 1u);
    EXPECT_EQ(controls.setCalls.front(), 3);
}

// No menu item has an id outside 1..8, but a cleared selection reports id 0: no type is set, and
// the editor still hears of the edit.
TEST_F(FilterPanelTest, SelectionWithoutATypeSetsNothingButStillReports)
{
    // Id 0 is what a cleared selection reports. No type is set, but onTypeChanged still runs once.
    typeBox().setSelectedId(0, juce::sendNotificationSync);
    EXPECT_TRUE(controls.setCalls.empty());
    EXPECT_EQ(typeChangedCalls, 1);
}

// The spectrum view reads the tap the panel was given.
TEST_F(FilterPanelTest, SpectrumReadsTheGivenTap)
{
    auto spectra = descendantsOf<SpectrumDisplay>(panel);
    ASSERT_EQ(spectra.size(), 1u);
    auto& spectrum = *spectra.front();
    spectrum.analyse();
    // Before anything is written to the tap, analyse produces no levels.
    EXPECT_TRUE(spectrum.getLevels().empty()); // nothing written yet

    tap.sampleRate = 48000.0;
    // 4096 samples of a 1 kHz sine at 48 kHz, written as a single channel.
    std::vector<float> sine(4096);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0);
    const float* channels[] = { sine.data() };
    tap.write(channels, 1, (int) sine.size());
    spectrum.analyse();
    // 280 pixels wide less 8 on each side: one level per column.
    EXPECT_EQ(spectrum.getLevels().size(), 264u);
}

// refresh shows the controls' current type, 3, as "4-pole Ladder LPF" (id 4). It makes no set call
// and does not run the callback.
TEST_F(FilterPanelTest, RefreshShowsTheTypeWithoutRunningTheHandler)
{
    controls.type = 3;
    panel.refresh();
    EXPECT_EQ(typeBox().getText(), "4-pole Ladder LPF");
    EXPECT_TRUE(controls.setCalls.empty());
    EXPECT_EQ(typeChangedCalls, 0);
}

TEST_F(FilterPanelTest, KeytrackToggleSwapsCutoffForSteps)
{
    auto* cutoff = bottomRowWithSuffix(" Hz");
    auto* steps = bottomRowWithSuffix(" st");
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(steps, nullptr);
    // Both rows carry the caption "Cutoff". Only the suffix and which row is visible tell them
    // apart. With keytrack off, the cutoff row is the one shown.
    EXPECT_EQ(cutoff->label.getText(), "Cutoff");
    EXPECT_EQ(steps->label.getText(), "Cutoff");
    EXPECT_TRUE(cutoff->isVisible());
    EXPECT_FALSE(steps->isVisible());

    auto& button = keytrackButton();
    EXPECT_TRUE(button.getClickingTogglesState());

    // A click toggles the button with notification, which moves the parameter.
    button.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(host.value("filterKeytrack"), 1.0f);
    EXPECT_FALSE(cutoff->isVisible());
    EXPECT_TRUE(steps->isVisible());

    // Automation or a preset moves the parameter: the button and the rows follow.
    host.setValue("filterKeytrack", 0.0f);
    EXPECT_FALSE(button.getToggleState());
    EXPECT_TRUE(cutoff->isVisible());
    EXPECT_FALSE(steps->isVisible());

    host.setValue("filterKeytrack", 1.0f);
    EXPECT_TRUE(button.getToggleState());
    EXPECT_FALSE(cutoff->isVisible());
    EXPECT_TRUE(steps->isVisible());

    // The rows move their own parameters.
    steps->slider.setValue(12.4, juce::sendNotificationSync);
    // The 12.4 requested is stored as 12, so the steps parameter takes whole values only.
    EXPECT_FLOAT_EQ(host.value("filterKeytrackSteps"), 12.0f);
    EXPECT_EQ(steps->slider.getTextFromValue(12.0), "12 st");
}

// A panel built while keytrack is already on must show the steps row at once. Exactly one row in
// the bottom strip is visible, and it is the steps row.
TEST_F(FilterPanelTest, KeytrackOnBeforeThePanelShowsStepsAtOnce)
{
    host.setValue("filterKeytrack", 1.0f);
    FilterPanel second(host.tree, controls, tap);
    second.setBounds(0, 0, 568, 168);
    int visibleCutoffs = 0;
    for (auto* row : sliderRowsAt(second, { 0, 144, 568, 24 }))
        if (row->isVisible())
        {
            ++visibleCutoffs;
            EXPECT_EQ(row->slider.getTextValueSuffix(), " st");
        }
    EXPECT_EQ(visibleCutoffs, 1);
}

TEST_F(FilterPanelTest, KeytrackButtonSitsRightOfTheTitleTag)
{
    auto* heading = headingOf(panel, "Filter");
    ASSERT_NE(heading, nullptr);
    // The heading is the top 24-pixel strip across the full width.
    EXPECT_EQ(heading->getBounds(), juce::Rectangle<int>(0, 0, 568, 24));
    EXPECT_EQ(heading->rightControl, &typeBox());
    // The type box is right-aligned: 120 wide at x 568 - 120 = 448, inset 2 pixels from the
    // heading's top.
    EXPECT_EQ(typeBox().getBounds(), juce::Rectangle<int>(568 - 120, 2, 120, 20));
    ASSERT_GT(heading->tagBounds.getWidth(), 8);
    // The keytrack tile is 18 by 20 and sits 4 pixels to the right of the heading's title tag.
    EXPECT_EQ(keytrackButton().getBounds(), juce::Rectangle<int>(heading->tagBounds.getRight() + 4, 2, 18, 20));
}

// Layout: a left column 280 wide and a right column starting at x 288, leaving an 8-pixel gap,
// with rows 24 high from y 24. Every row must write its own parameter, read it back, and use a
// 53-pixel label.
TEST_F(FilterPanelTest, RowsSitWhereTheLayoutPutsThem)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        const char* id;
        const char* caption;
        double snap;
        const char* suffix;
    };
    const Case cases[] = {
        { { 0, 24, 280, 24 }, "filterEnvAttack", "Attack", 0.001, " s" },
        { { 0, 48, 280, 24 }, "filterEnvDecay", "Decay", 0.001, " s" },
        { { 0, 72, 280, 24 }, "filterEnvSustain", "Sustain", 0.0, "%" },
        { { 0, 96, 280, 24 }, "filterEnvRelease", "Release", 0.001, " s" },
        { { 0, 120, 280, 24 }, "filterEnvAmount", "Env Amt", 0.1, " c" },
        { { 288, 120, 280, 24 }, "resonance", "Resonance", 0.0, "%" },
        { { 0, 144, 568, 24 }, "cutoff", "Cutoff", 0.35, " Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        SliderRow* row = nullptr;
        // When two rows share a rectangle, the last visible one wins. This skips the hidden steps
        // row in the bottom strip.
        for (auto* candidate : sliderRowsAt(panel, c.bounds))
            if (candidate->isVisible())
                row = candidate;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label.getText(), c.caption);
        EXPECT_EQ(row->labelWidth, 53);
        EXPECT_EQ(row->slider.getTextValueSuffix(), c.suffix);

        const auto range = host.parameter(c.id).getNormalisableRange();
        const double start = range.start, end = range.end;
        // Sets the slider to 43.21% of the parameter's range; for a 0..1 range that is 0.4321.
        const double userValue = start + 0.4321 * (end - start);
        row->slider.setValue(userValue, juce::sendNotificationSync);
        // A snap of 0 means a continuous parameter, so the value is expected unchanged. Otherwise
        // the value is expected on a step counted from the range start.
        const double expected = c.snap > 0.0 ? snappedValue(userValue, start, end, c.snap) : userValue;
        // The tolerance scales with the range span, so wide ranges such as cutoff's get a looser
        // absolute bound.
        EXPECT_NEAR(host.value(c.id), expected, 1e-4 * (end - start));

        // The reverse direction: setting the parameter to 25% of its range must move the slider to
        // the same snapped value.
        host.setValue(c.id, (float) (start + 0.25 * (end - start)));
        const double landed = c.snap > 0.0 ? snappedValue(host.value(c.id), start, end, c.snap) : host.value(c.id);
        EXPECT_NEAR(row->slider.getValue(), landed, 1e-4 * (end - start));
    }

    auto spectra = descendantsOf<SpectrumDisplay>(panel);
    ASSERT_EQ(spectra.size(), 1u);
    // The spectrum fills the right column above the resonance row: 96 pixels, the height of four
    // rows.
    EXPECT_EQ(spectra.front()->getBounds(), juce::Rectangle<int>(288, 24, 280, 96));
}

TEST_F(FilterPanelTest, ValueTexts)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        double value;
        const char* text;
    };
    // In the expected texts, halves round to the even neighbour. Sustain 0.125 becomes 12.5 and
    // reads "12%", 0.375 reads "38%"; resonance 42.5 reads "42%" and 43.5 reads "44%". The
    // envelope amount keeps one decimal place, and cutoff shows whole hertz.
    const Case cases[] = {
        { { 0, 24, 280, 24 }, 0.25, "0.250 s" },    { { 0, 72, 280, 24 }, 0.125, "12%" },
        { { 0, 72, 280, 24 }, 0.375, "38%" },       { { 0, 120, 280, 24 }, -123.46, "-123.5 c" },
        { { 288, 120, 280, 24 }, 42.5, "42%" },     { { 288, 120, 280, 24 }, 43.5, "44%" },
        { { 0, 144, 568, 24 }, 1234.6, "1235 Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SliderRow* row = nullptr;
        for (auto* candidate : sliderRowsAt(panel, c.bounds))
            if (candidate->isVisible())
                row = candidate;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->slider.getTextFromValue(c.value), c.text);
    }
}

// The cutoff lands on start + k * 0.35 Hz, not on whole hertz, though its text reads whole hertz.
TEST_F(FilterPanelTest, CutoffSnapsToThirtyFiveHundredths)
{
    // The cutoff grid is counted from the range start in 0.35 Hz steps. A request therefore lands
    // at most half a step, 0.175 Hz, from where it was asked.
    auto* cutoff = bottomRowWithSuffix(" Hz");
    ASSERT_NE(cutoff, nullptr);
    const auto range = host.parameter("cutoff").getNormalisableRange();
    for (double wanted : { 300.0, 440.2, 1000.0, 5123.7, 17999.9 })
    {
        SCOPED_TRACE(wanted);
        cutoff->slider.setValue(wanted, juce::sendNotificationSync);
        const double landed = cutoff->slider.getValue();
        const double steps = (landed - range.start) / 0.35;
        // Shows that (landed - start) divided by 0.35 is a whole number of steps to within 1e-6.
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
        EXPECT_LE(std::abs(landed - wanted), 0.175 + 1e-9);
        // The text shows the snapped value rounded to whole hertz with no decimals.
        EXPECT_EQ(cutoff->slider.getTextFromValue(landed), juce::String(std::nearbyint(landed), 0) + " Hz");
    }
}

TEST_F(FilterPanelTest, RendersTheKeytrackTileInTheAccentColour)
{
    panel.setLookAndFeel(&lookAndFeel);
    EXPECT_TRUE(rendersSomething(panel));
    // The panel must use the look before the snapshot, so the tile is drawn in the accent.
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds());
    const auto tile = keytrackButton().getBounds();
    // A corner of the tile, away from the icon's glyph.
    EXPECT_EQ(image.getPixelAt(tile.getX(), tile.getY()).getARGB(), accentColour().getARGB());
    panel.setLookAndFeel(nullptr);
}

TEST_F(FilterPanelTest, KeytrackIconFillsItsBoxInBothStates)
{
    auto& button = keytrackButton();
    for (const bool on : { false, true })
    {
        // Set without notification, so the keytrack parameter and the row visibility stay as they
        // are.
        button.setToggleState(on, juce::dontSendNotification);
        EXPECT_TRUE(iconFillsItsButton(button)) << on << " " << iconBoundsOf(button).toString();
    }
}
} // namespace
} // namespace tormeldrizzek

// The additive column: one slider row per overtone-effect control of the catalogue, on the editor
// row the control names, under three fixed headings.
#include "editor/AdditiveColumn.h"
#include "editor/PluginLookAndFeel.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace tormeldrizzek
{
namespace
{
using namespace paneltest;

// Builds an AdditiveColumn over the host's parameter tree and finds its slider rows by probing
// full-width 24-pixel strips, so each expected y is also a check on the layout. The tests tie
// every row to the catalogue from additiveFxControls: its y comes from editorRow, its caption and
// suffix from the entry, and its slider is bound both ways to the parameter of the same id,
// snapped to the entry's grid.
class AdditiveColumnTest : public ::testing::Test
{
protected:
    // 456 pixels holds 19 rows of 24, down to the offset row at y 432.
    AdditiveColumnTest() { column.setBounds(0, 0, 280, 456); }

    // Returns the slider row in the 24-pixel strip starting at y, or null, which callers assert
    // against before use.
    SliderRow* rowAtY(int y) { return sliderRowAt(column, { 0, y, 280, 24 }); }

    juce::ScopedJuceInitialiser_GUI framework;
    PluginLookAndFeel lookAndFeel;
    TreeHost host;
    // Declared after host, so the tree it binds to is built first.
    AdditiveColumn column{ host.tree };
};

TEST_F(AdditiveColumnTest, RowsSitWhereTheColumnShowsThem)
{
    struct Case
    {
        int y;
        const char* id;
        const char* caption;
    };
    // Each y is (editorRow - 1) * 24, so y 216 is row 10 and y 432 is row 19; captions such as
    // Attack repeat across sections, so the y picks the row.
    const Case cases[] = {
        { 24, "additiveFxStretch", "Stretch" },  { 48, "stretchAttack", "Attack" },
        { 72, "stretchDecay", "Decay" },         { 96, "stretchSustain", "Sustain" },
        { 120, "stretchRelease", "Release" },    { 144, "stretchEnvAmount", "Env Amt" },
        { 216, "conformAmount", "Conform" },     { 240, "conformEnvAttack", "Attack" },
        { 264, "conformEnvDecay", "Decay" },     { 288, "conformEnvSustain", "Sustain" },
        { 312, "conformEnvRelease", "Release" }, { 336, "conformEnvAmount", "Env Amt" },
        { 360, "conformCeiling", "Ceiling" },    { 432, "additiveFxOffset", "Offset" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* row = rowAtY(c.y);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label.getText(), c.caption);
        EXPECT_EQ(row->labelWidth, 53);
        EXPECT_EQ(row->slider.getTextBoxPosition(), juce::Slider::TextBoxRight);

        // Bound both ways to the parameter of that id, landing on the control's snap grid.
        const ControlSpec* spec = nullptr;
        // If no entry has this id, spec stays null and the case ends at the assert below.
        for (const auto& control : additiveFxControls())
            if (juce::String(control.id) == c.id)
                spec = &control;
        ASSERT_NE(spec, nullptr);
        const auto range = host.parameter(c.id).getNormalisableRange();
        const double start = range.start, end = range.end, tolerance = 1e-4 * (end - start);
        const auto landed = [&](double v) { return spec->snap > 0.0 ? snappedValue(v, start, end, spec->snap) : v; };

        // The tolerance is a ten-thousandth of the range: 0.001 for a range of 0 to 10.
        host.setValue(c.id, (float) (start + 0.3 * (end - start)));
        EXPECT_NEAR(row->slider.getValue(), landed(host.value(c.id)), tolerance);

        // With a 0 to 1 range and a 0.1 snap, 0.7137 must land on 0.7, so a slider passing raw
        // values through fails here.
        const double userValue = start + 0.7137 * (end - start);
        row->slider.setValue(userValue, juce::sendNotificationSync);
        EXPECT_NEAR(host.value(c.id), landed(userValue), tolerance);
    }

    // Rows 8 and 17 stay empty: the gaps between the section outlines.
    EXPECT_TRUE(sliderRowsAt(column, { 0, 168, 280, 24 }).empty());
    EXPECT_TRUE(sliderRowsAt(column, { 0, 384, 280, 24 }).empty());
}

TEST_F(AdditiveColumnTest, EveryCatalogueControlHasOneRowOnItsEditorRow)
{
    const auto controls = additiveFxControls();
    auto rows = descendantsOf<SliderRow>(column);
    // Equal counts let rows and controls be paired by index.
    ASSERT_EQ(rows.size(), controls.size());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE(controls[i].id);
        // Rows are made in list order.
        EXPECT_EQ(rows[i]->getBounds(), juce::Rectangle<int>(0, (controls[i].editorRow - 1) * 24, 280, 24));
        EXPECT_EQ(rows[i]->label.getText(), controls[i].shortLabel);
        EXPECT_EQ(rows[i]->slider.getTextValueSuffix(), controls[i].unitSuffix);
    }
}

TEST_F(AdditiveColumnTest, HeadingsSitOnRowsOneNineAndEighteen)
{
    struct Case
    {
        const char* title;
        int y;
    };
    // y 0, 192 and 408 are rows 1, 9 and 18.
    const Case cases[] = { { "Overtone Stretch", 0 }, { "Overtone Conform", 192 }, { "Overtone Offset", 408 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        auto* heading = headingOf(column, c.title);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->getBounds(), juce::Rectangle<int>(0, c.y, 280, 24));
        EXPECT_EQ(heading->rightControl, nullptr);
    }
}

TEST_F(AdditiveColumnTest, TextsFollowTheCatalogueFormats)
{
    struct Case
    {
        int y;
        double value;
        const char* text;
    };
    // Stretch: three decimals and " x"; offset: one decimal and " Hz".
    const Case cases[] = {
        { 24, 1.0, "1.000 x" }, { 24, 2.5, "2.500 x" }, { 432, 2.5, "2.5 Hz" }, { 432, -12.34, "-12.3 Hz" }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto* row = rowAtY(c.y);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->slider.getTextFromValue(c.value), c.text);
    }
}

TEST_F(AdditiveColumnTest, LayoutIgnoresTheColumnSize)
{
    // The last row and heading keep their fixed places after shrinking to 100 by 100.
    column.setBounds(0, 0, 100, 100);
    EXPECT_NE(rowAtY(432), nullptr);
    EXPECT_EQ(headingOf(column, "Overtone Offset")->getBounds(), juce::Rectangle<int>(0, 408, 280, 24));
}

TEST_F(AdditiveColumnTest, Renders)
{
    column.setLookAndFeel(&lookAndFeel);
    EXPECT_TRUE(rendersSomething(column));
    column.setLookAndFeel(nullptr);
}
} // namespace
} // namespace tormeldrizzek

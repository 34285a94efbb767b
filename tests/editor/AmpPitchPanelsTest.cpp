// The amplitude and pitch panels: which parameter each row moves, where it sits, how it snaps and
// what its value text reads.
#include "editor/AmpPanel.h"
#include "editor/PitchPanel.h"
#include "editor/PluginLookAndFeel.h"
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tormeldrizzek
{
namespace
{
using namespace paneltest;

// Builds an AmpPanel and a PitchPanel over one host tree and checks each slider row against a
// table entry: its strip on the 24-pixel grid, caption, unit suffix, snap step and value text.
// expectRowBound does the per-row work, moving the parameter from the host and then the slider,
// and comparing each side with snappedValue over the parameter's range. Rows are found by
// position, so the tables also fix the layout: the Amp heading plus five rows fill 144 pixels, the
// Pitch heading plus ten rows fill 264. A snap of 0.0 marks a row that keeps any value.
struct RowCase
{
    int y;
    const char* id;
    const char* caption;
    double snap;
    const char* suffix;
};

// Amp rows fill rows 2 to 6 in table order, at y 24 to 120.
const RowCase ampRows[] = {
    { 24, "attack", "Attack", 0.001, " s" },   { 48, "decay", "Decay", 0.001, " s" },
    { 72, "sustain", "Sustain", 0.0, "%" },    { 96, "release", "Release", 0.001, " s" },
    { 120, "outputGain", "Gain", 0.1, " dB" },
};

// In creation order; y is where the layout puts each row.
const RowCase pitchRows[] = {
    { 48, "pitchEnvAttack", "Attack", 0.001, " s" },  { 72, "pitchEnvDecay", "Decay", 0.001, " s" },
    { 96, "pitchEnvSustain", "Sustain", 0.0, "%" },   { 120, "pitchEnvRelease", "Release", 0.001, " s" },
    { 144, "pitchEnvAmount", "Env Amt", 0.1, " c" },  { 168, "drift", "Drift", 0.1, " c" },
    { 192, "portamento", "Portamento", 0.001, " s" }, { 24, "transpose", "Transpose", 1.0, " c" },
    { 216, "bendUp", "Bend Up", 1.0, " st" },         { 240, "bendDown", "Bend Down", 1.0, " st" },
};

class AmpPitchPanelsTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    PluginLookAndFeel lookAndFeel;
    TreeHost host;
};

// Checks one row: place, caption, suffix, text box, and that it moves its parameter both ways.
void expectRowBound(juce::Component& panel, TreeHost& host, const RowCase& row)
{
    SCOPED_TRACE(row.id);
    // A null row means nothing sits at this y; the assert returns from this helper only, so the
    // remaining rows are still checked.
    auto* sliderRow = sliderRowAt(panel, { 0, row.y, 280, 24 });
    ASSERT_NE(sliderRow, nullptr);
    EXPECT_EQ(sliderRow->label.getText(), row.caption);
    EXPECT_EQ(sliderRow->labelWidth, 53);
    EXPECT_EQ(sliderRow->slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ(sliderRow->slider.getTextValueSuffix(), row.suffix);

    const auto range = host.parameter(row.id).getNormalisableRange();
    const double start = range.start, end = range.end;
    // A row with snap 0.0 expects the value unchanged; the others expect snappedValue over the
    // parameter's start and end.
    const auto expectedLanding = [&](double v) { return row.snap > 0.0 ? snappedValue(v, start, end, row.snap) : v; };

    // The host moves the parameter: the slider follows at once.
    const double hostValue = start + 0.3 * (end - start);
    host.setValue(row.id, (float) hostValue);
    EXPECT_NEAR(sliderRow->slider.getValue(), expectedLanding(host.value(row.id)), 1e-4 * (end - start));

    // The user moves the slider: the parameter follows, on the snap grid.
    const double userValue = start + 0.6137 * (end - start);
    sliderRow->slider.setValue(userValue, juce::sendNotificationSync);
    EXPECT_NEAR(host.value(row.id), expectedLanding(userValue), 1e-4 * (end - start));
    // Checks that the grid is anchored at the range start: for attack with snap 0.001, (value -
    // start) / 0.001 must come out a whole number within 1e-6.
    if (row.snap > 0.0)
    {
        const double steps = (sliderRow->slider.getValue() - start) / row.snap;
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
    }
}

TEST_F(AmpPitchPanelsTest, AmpRowsSitOnTheGridAndMoveTheirParameters)
{
    AmpPanel panel(host.tree);
    panel.setBounds(0, 0, 280, 144);
    for (const auto& row : ampRows)
        expectRowBound(panel, host, row);

    // The Amp heading spans the first row and carries no right-hand control.
    auto* heading = headingOf(panel, "Amp");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->getBounds(), juce::Rectangle<int>(0, 0, 280, 24));
    EXPECT_EQ(heading->rightControl, nullptr);
}

TEST_F(AmpPitchPanelsTest, PitchRowsSitOnTheGridAndMoveTheirParameters)
{
    PitchPanel panel(host.tree);
    panel.setBounds(0, 0, 280, 264);
    for (const auto& row : pitchRows)
        expectRowBound(panel, host, row);

    auto* heading = headingOf(panel, "Pitch");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->getBounds(), juce::Rectangle<int>(0, 0, 280, 24));
}

TEST_F(AmpPitchPanelsTest, TransposeIsMadeEighthButShownFirst)
{
    PitchPanel panel(host.tree);
    panel.setBounds(0, 0, 280, 264);
    // Child 0 is the heading; the rows follow in creation order.
    auto* eighth = dynamic_cast<SliderRow*>(panel.getChildComponent(8));
    // The dynamic_cast gives null if child 8 is not a SliderRow, which fails here instead of
    // crashing below.
    ASSERT_NE(eighth, nullptr);
    EXPECT_EQ(eighth->label.getText(), "Transpose");
    EXPECT_EQ(eighth->getY(), 24);
}

TEST_F(AmpPitchPanelsTest, LayoutIgnoresThePanelSize)
{
    AmpPanel amp(host.tree);
    amp.setBounds(0, 0, 600, 400);
    // Both panels are sized far from their natural 280 by 144 and 280 by 264, and their last rows
    // still sit at y 120 and 240.
    EXPECT_NE(sliderRowAt(amp, { 0, 120, 280, 24 }), nullptr);
    PitchPanel pitch(host.tree);
    pitch.setBounds(0, 0, 100, 50);
    EXPECT_NE(sliderRowAt(pitch, { 0, 240, 280, 24 }), nullptr);
}

// Halves go to the even integer: 12.5 reads 12, 37.5 reads 38.
TEST_F(AmpPitchPanelsTest, SustainRowsReadWholePercent)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = { { 1.0, "100%" }, { 0.5, "50%" }, { 0.125, "12%" }, { 0.375, "38%" }, { 0.0, "0%" } };

    AmpPanel amp(host.tree);
    amp.setBounds(0, 0, 280, 144);
    PitchPanel pitch(host.tree);
    pitch.setBounds(0, 0, 280, 264);
    // Sustain is on the fourth row of Amp (y 72) but the fifth of Pitch (y 96), where Transpose
    // takes the row under the heading.
    auto* ampSustain = sliderRowAt(amp, { 0, 72, 280, 24 });
    auto* pitchSustain = sliderRowAt(pitch, { 0, 96, 280, 24 });
    ASSERT_NE(ampSustain, nullptr);
    ASSERT_NE(pitchSustain, nullptr);
    for (const auto& c : cases)
    {
        EXPECT_EQ(ampSustain->slider.getTextFromValue(c.value), c.text);
        EXPECT_EQ(pitchSustain->slider.getTextFromValue(c.value), c.text);
    }
}

// Rows without a text function show the parameter's own text (its fixed decimals), then the suffix.
TEST_F(AmpPitchPanelsTest, ValueTextsAreTheParameterTextOrOneDecimal)
{
    struct Case
    {
        bool pitch;
        int y;
        double value;
        const char* text;
    };
    // Seconds read three decimals, gain and envelope cents one, transpose and bends none: 1200.0
    // reads 1200 c, 12.34 reads 12.3 c.
    const Case cases[] = {
        { false, 24, 0.25, "0.250 s" }, { false, 120, 3.5, "3.5 dB" }, { true, 24, 1200.0, "1200 c" },
        { true, 144, 12.34, "12.3 c" }, { true, 168, 4.5, "4.5 c" },   { true, 192, 0.5, "0.500 s" },
        { true, 216, 12.0, "12 st" },   { true, 240, 7.0, "7 st" },
    };

    AmpPanel amp(host.tree);
    amp.setBounds(0, 0, 280, 144);
    PitchPanel pitch(host.tree);
    pitch.setBounds(0, 0, 280, 264);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Both panels are cast to Component& so the conditional has one type to pass to
        // sliderRowAt.
        auto* row = sliderRowAt(c.pitch ? (juce::Component&) pitch : (juce::Component&) amp, { 0, c.y, 280, 24 });
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->slider.getTextFromValue(c.value), c.text);
    }
}

// The sustain rows have no snap: a value off any coarse grid is kept as it is.
TEST_F(AmpPitchPanelsTest, SustainMovesContinuously)
{
    AmpPanel panel(host.tree);
    panel.setBounds(0, 0, 280, 144);
    auto* sustain = sliderRowAt(panel, { 0, 72, 280, 24 });
    ASSERT_NE(sustain, nullptr);
    // 0.123456 is off any 0.001 or 0.1 grid; it must reach the parameter within 1e-6.
    sustain->slider.setValue(0.123456, juce::sendNotificationSync);
    EXPECT_NEAR(host.value("sustain"), 0.123456, 1e-6);
}

TEST_F(AmpPitchPanelsTest, PanelsRenderWithTheLookAndFeel)
{
    AmpPanel amp(host.tree);
    PitchPanel pitch(host.tree);
    amp.setLookAndFeel(&lookAndFeel);
    pitch.setLookAndFeel(&lookAndFeel);
    amp.setBounds(0, 0, 280, 144);
    pitch.setBounds(0, 0, 280, 264);
    EXPECT_TRUE(rendersSomething(amp));
    EXPECT_TRUE(rendersSomething(pitch));
    // The look-and-feel is taken off both panels before they are destroyed at the end of the test.
    amp.setLookAndFeel(nullptr);
    pitch.setLookAndFeel(nullptr);
}
} // namespace
} // namespace tormeldrizzek

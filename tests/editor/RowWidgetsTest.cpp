/*
 * Checks the editor's row widgets in isolation against a three-parameter tree: slider rows bound
 * to parameters, value formatting, snapping, row geometry, heading and frame painting, and wheel
 * handling on menus. Bound slider rows add their attachment to a shared list, which has to be
 * emptied before the rows are destroyed, so tests with bound rows declare a DetachFirst after them
 * and TearDown clears the list again. Captioned rows share one scheme: a 4-pixel margin and gap, a
 * caption of the row's label width and a control filling the rest, inset 2 pixels top and bottom.
 */
#include "editor/GridRow.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/SliderWidgets.h"
#include "editor/WheelNotches.h"
#include "support/ParameterTreeHost.h"

#include <gtest/gtest.h>

namespace td = tormeldrizzek;

namespace
{
// Just enough parameters to bind rows to: a linear one, a skewed one and one with its own text.
juce::AudioProcessorValueTreeState::ParameterLayout makeRowLayout()
{
    // linear maps 0..1 straight through, so normalised and real values match; skewed runs 20 to
    // 20000 with skew 0.25; texted steps by 0.5 over 0..10 and prints p plus one decimal, so 3
    // reads p3.0.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{ "linear", 1 }, "Linear",
                                                           juce::NormalisableRange<float>(0.0f, 1.0f), 0.5f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{ "skewed", 1 }, "Skewed",
                                                           juce::NormalisableRange<float>(20.0f, 20000.0f, 0.0f, 0.25f),
                                                           1000.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{ "texted", 1 }, "Texted", juce::NormalisableRange<float>(0.0f, 10.0f, 0.5f), 2.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction(
            [](float v, int) { return "p" + juce::String(v, 1); })));
    return layout;
}

class RowWidgetsTest : public ::testing::Test
{
protected:
    // Declared first, so the GUI framework is up before the tree host and rows are built, and torn
    // down only after them.
    juce::ScopedJuceInitialiser_GUI gui;
    td::testsupport::TreeHost processor{ makeRowLayout() };
    td::SliderAttachmentList attachments;

    // Clears the list again for tests that declared no DetachFirst.
    void TearDown() override { attachments.clear(); }
};

// A slider's attachment must go before the slider. Declared after a test's rows, this empties
// the list as the test body ends, before the rows are destroyed.
struct DetachFirst
{
    td::SliderAttachmentList& list;
    // Locals are destroyed in reverse order, so one declared after the rows runs before any of
    // them goes.
    ~DetachFirst() { list.clear(); }
};

using R = juce::Rectangle<int>;
} // namespace

TEST_F(RowWidgetsTest, SliderRowIsBoundToItsParameter)
{
    td::SpanningSliderRow row(processor.tree, attachments, "linear", "Level");
    const DetachFirst detach{ attachments };
    // The row adds exactly one attachment to the list it was given.
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(row.label.getText(), "Level");
    // Unasked, a spanning row gets a 53-pixel caption and a 52 by 18 value box on the right.
    EXPECT_EQ(row.labelWidth, 53);
    EXPECT_EQ(row.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ(row.slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_FALSE(row.slider.isTextBoxEditable() == false);
    EXPECT_EQ(row.slider.getTextBoxWidth(), 52);
    EXPECT_EQ(row.slider.getTextBoxHeight(), 18);
    EXPECT_EQ(row.label.getBorderSize(), juce::BorderSize<int>(0));
    EXPECT_EQ(row.label.getJustificationType(), juce::Justification::centred);

    row.slider.setValue(0.8, juce::sendNotificationSync);
    EXPECT_NEAR(processor.tree.getRawParameterValue("linear")->load(), 0.8f, 1e-6f);

    // The range is 0..1 and linear, so normalised 0.25 reaches the slider as 0.25.
    processor.tree.getParameter("linear")->setValueNotifyingHost(0.25f);
    EXPECT_NEAR(row.slider.getValue(), 0.25, 1e-6);
}

TEST_F(RowWidgetsTest, SliderRowWithoutTextBox)
{
    // false turns the value box off and 30 sets the caption width.
    td::SliderRow row(processor.tree, attachments, "linear", "Mix", false, 30);
    const DetachFirst detach{ attachments };
    EXPECT_EQ(row.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ(row.labelWidth, 30);
}

TEST_F(RowWidgetsTest, SnappingLandsOnMultiplesFromTheStartWithinTheRange)
{
    // A snap of 0.1 puts values on multiples of 0.1 from the range start, clamped to 0..1: 0.44
    // goes to 0.4, 0.46 to 0.5, -0.3 to 0 and 1.4 to 1.
    td::SpanningSliderRow row(processor.tree, attachments, "linear", "Snap", {}, {}, 0.1);
    const DetachFirst detach{ attachments };
    const struct
    {
        double in, out;
    } cases[] = { { 0.44, 0.4 }, { 0.46, 0.5 }, { -0.3, 0.0 }, { 1.4, 1.0 }, { 0.0, 0.0 }, { 1.0, 1.0 } };
    for (const auto& c : cases)
    {
        row.slider.setValue(c.in, juce::sendNotificationSync);
        EXPECT_NEAR(row.slider.getValue(), c.out, 1e-12) << c.in;
    }
    const auto range = row.slider.getNormalisableRange();
    for (const auto& c : cases)
        EXPECT_NEAR(range.snapToLegalValue(c.in), c.out, 1e-12) << c.in;
    // The snapping works through the range's snap function while its interval stays 0.
    EXPECT_DOUBLE_EQ(range.interval, 0.0);
}

TEST_F(RowWidgetsTest, SnappedSliderFollowsTheParametersOwnCurve)
{
    td::SpanningSliderRow row(processor.tree, attachments, "skewed", "Cutoff", {}, {}, 10.0);
    const DetachFirst detach{ attachments };
    auto* parameter = processor.tree.getParameter("skewed");
    // Installing the snap rebuilds the slider's range, which must keep the parameter's ends and
    // skewed curve, checked at six points within 1e-3.
    const auto range = row.slider.getNormalisableRange();
    EXPECT_DOUBLE_EQ(range.start, 20.0);
    EXPECT_DOUBLE_EQ(range.end, 20000.0);
    for (const double p : { 0.0, 0.1, 0.37, 0.5, 0.9, 1.0 })
        EXPECT_NEAR(range.convertFrom0to1(p), parameter->convertFrom0to1(static_cast<float>(p)), 1e-3) << p;
    // 20 + k * 10, so 1004 lands on 1000 and 1006 on 1010.
    EXPECT_NEAR(range.snapToLegalValue(1004.0), 1000.0, 1e-9);
    EXPECT_NEAR(range.snapToLegalValue(1006.0), 1010.0, 1e-9);
}

TEST_F(RowWidgetsTest, NoSnapLeavesTheAttachmentsRange)
{
    // Zero and negative snaps both mean none, so the attachment's range, its 0.5 interval and the
    // parameter's own text survive.
    for (const double snap : { 0.0, -1.0 })
    {
        td::SpanningSliderRow row(processor.tree, attachments, "texted", "Steps", {}, {}, snap);
        const DetachFirst detach{ attachments };
        const auto range = row.slider.getNormalisableRange();
        EXPECT_DOUBLE_EQ(range.interval, 0.5) << snap;
        EXPECT_NEAR(range.snapToLegalValue(2.2), 2.0, 1e-9);
        EXPECT_EQ(row.slider.getTextFromValue(3.0), "p3.0");
    }
}

TEST_F(RowWidgetsTest, TextFunctionAndSuffixReplaceTheParametersText)
{
    td::SpanningSliderRow withFormat(processor.tree, attachments, "texted", "Steps",
                                     td::textFromValueFor(td::ValueFormat::integer), "%");
    // An integer format with a suffix replaces the parameter's text: 3 reads 3%.
    EXPECT_EQ(withFormat.slider.getTextFromValue(3.0), "3%");

    td::SpanningSliderRow parameterText(processor.tree, attachments, "texted", "Steps",
                                        td::textFromValueFor(td::ValueFormat::parameterText), " st");
    // parameterText keeps the parameter's own string and only appends the suffix.
    EXPECT_EQ(parameterText.slider.getTextFromValue(3.0), "p3.0 st");

    // An unknown format falls back to the parameter's text plus the suffix, as parameterText does.
    td::SpanningSliderRow unknownFormat(processor.tree, attachments, "texted", "Steps",
                                        td::textFromValueFor(static_cast<td::ValueFormat>(9)), "x");
    // One DetachFirst after all three rows clears every attachment before any row is destroyed.
    const DetachFirst detach{ attachments };
    EXPECT_EQ(unknownFormat.slider.getTextFromValue(3.0), "p3.0x");
}

TEST_F(RowWidgetsTest, MissingParameterStillShowsCaptionFormatAndSuffix)
{
    // The layout has no such parameter; the row is still built with its caption, format and
    // suffix.
    td::SpanningSliderRow row(processor.tree, attachments, "noSuchParameter", "Ghost",
                              td::textFromValueFor(td::ValueFormat::twoDecimals), " Hz", 0.1);
    EXPECT_EQ(row.label.getText(), "Ghost");
    EXPECT_EQ(row.slider.getTextFromValue(1.5), "1.50 Hz");
    // No snapping was installed: the slider keeps its own default range.
    EXPECT_NEAR(row.slider.getNormalisableRange().snapToLegalValue(0.44), 0.44, 1e-12);
}

TEST_F(RowWidgetsTest, UnboundSliderRowIsLaidOutLikeASpanningRow)
{
    // Built from a caption alone, with no tree, it still takes a spanning row's sizes.
    td::SliderRow row("Root");
    EXPECT_EQ(row.labelWidth, 53);
    EXPECT_EQ(row.slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ(row.slider.getTextBoxWidth(), 52);
    row.setBounds(0, 0, 280, 24);
    // Caption from 4 for 53 pixels, a 4-pixel gap, then the slider from 61 to 4 short of the edge:
    // 280 - 61 - 4 = 215.
    EXPECT_EQ(row.label.getBounds(), R(4, 2, 53, 20));
    EXPECT_EQ(row.slider.getBounds(), R(61, 2, 215, 20));
}

TEST_F(RowWidgetsTest, TextFromValueForTable)
{
    // Integer rounding sends halves to the even neighbour, 2.5 to 2, 3.5 to 4 and -1.5 to -2;
    // fixed decimals never switch to exponent form and show a tiny value as plain zeros.
    const struct
    {
        td::ValueFormat format;
        double value;
        const char* text;
    } cases[] = {
        { td::ValueFormat::integer, 2.5, "2" },
        { td::ValueFormat::integer, 3.5, "4" },
        { td::ValueFormat::integer, -1.5, "-2" },
        { td::ValueFormat::integer, 7.2, "7" },
        { td::ValueFormat::oneDecimal, 1.23456, "1.2" },
        { td::ValueFormat::twoDecimals, 1.23456, "1.23" },
        { td::ValueFormat::threeDecimals, 1.23456, "1.235" },
        { td::ValueFormat::fourDecimals, 1.23456, "1.2346" },
        { td::ValueFormat::oneDecimal, 3.0, "3.0" },
        { td::ValueFormat::fourDecimals, 0.00001, "0.0000" },
        { td::ValueFormat::oneDecimal, 12345678.0, "12345678.0" },
        { td::ValueFormat::twoDecimals, -0.5, "-0.50" },
    };
    for (const auto& c : cases)
    {
        const auto f = td::textFromValueFor(c.format);
        ASSERT_TRUE(static_cast<bool>(f));
        EXPECT_EQ(f(c.value), juce::String(c.text)) << static_cast<int>(c.format) << " " << c.value;
    }
    // Each of these four values yields an empty function.
    for (const int format : { 0, 6, -1, 100 })
        EXPECT_FALSE(static_cast<bool>(td::textFromValueFor(static_cast<td::ValueFormat>(format)))) << format;
}

TEST_F(RowWidgetsTest, CaptionedRowLayouts)
{
    juce::TextButton button("Go");
    td::ComboRow combo("Type");
    td::LabelledButtonRow labelled("Load", button);
    td::StatusRow status("Ready");
    td::SliderRow slider(processor.tree, attachments, "linear", "Mix", true, 70);
    const DetachFirst detach{ attachments };

    for (juce::Component* row : std::initializer_list<juce::Component*>{ &combo, &labelled, &status, &slider })
        row->setBounds(0, 0, 280, 24);

    // Combo and button rows use a 60-pixel caption, then a 160-pixel control after the gap, at 68.
    EXPECT_EQ(combo.label.getBounds(), R(4, 2, 60, 20));
    EXPECT_EQ(combo.combo.getBounds(), R(68, 2, 160, 20));
    EXPECT_EQ(combo.combo.getName(), juce::String());
    EXPECT_EQ(labelled.label.getBounds(), R(4, 2, 60, 20));
    EXPECT_EQ(button.getBounds(), R(68, 2, 160, 20));
    // A status row has no control: its label takes the whole inner width, 280 - 8 = 272.
    EXPECT_EQ(status.label.getBounds(), R(4, 2, 272, 20));
    EXPECT_EQ(status.label.findColour(juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ(slider.label.getBounds(), R(4, 2, 70, 20));
    // With a 70-pixel caption the slider starts at 4 + 70 + 4 = 78 and is 280 - 78 - 4 = 198 wide.
    EXPECT_EQ(slider.slider.getBounds(), R(78, 2, 198, 20));

    // A narrow combo row: the control is what is left after the caption and gap.
    combo.setBounds(10, 0, 100, 24);
    // Bounds are relative to the row, so its x of 10 cancels: the control starts at 68 and is 100
    // - 8 - 64 = 28 wide.
    EXPECT_EQ(combo.combo.getBounds(), R(14 - 10 + 60 + 4, 2, 100 - 8 - 64, 20));
}

TEST_F(RowWidgetsTest, TinyRowsGiveZeroWidthAndShortRowsFullHeight)
{
    juce::TextButton button;
    td::ComboRow combo("Type");
    td::LabelledButtonRow labelled("Load", button);
    td::StatusRow status("Ready");
    td::SliderRow slider(processor.tree, attachments, "linear", "Mix", true, 53);
    const DetachFirst detach{ attachments };

    // Six pixels leave nothing after the margins, so each child gets zero width, not a negative
    // one.
    for (juce::Component* row : std::initializer_list<juce::Component*>{ &combo, &labelled, &status, &slider })
        row->setBounds(0, 0, 6, 24);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &combo.label, &combo.combo, &labelled.label, &button, &status.label, &slider.label, &slider.slider })
        EXPECT_EQ(child->getWidth(), 0);

    // A 12-pixel row is too short for the 2-pixel inset: each child fills it from y 0.
    for (juce::Component* row : std::initializer_list<juce::Component*>{ &combo, &labelled, &status, &slider })
        row->setBounds(0, 0, 280, 12);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &combo.label, &combo.combo, &labelled.label, &button, &status.label, &slider.label, &slider.slider })
    {
        EXPECT_EQ(child->getY(), 0);
        EXPECT_EQ(child->getHeight(), 12);
    }
}

TEST_F(RowWidgetsTest, ButtonRowSharesTheWidth)
{
    juce::TextButton a("A"), b("B"), c("C");
    // The null entry is dropped, so four pointers give three buttons.
    td::ButtonRow three({ &a, nullptr, &b, &c });
    ASSERT_EQ(three.buttons.size(), 3u);
    three.setBounds(0, 0, 280, 24);
    // Three 88-pixel buttons and two 4-pixel gaps fill the 272 inner pixels exactly.
    EXPECT_EQ(a.getBounds(), R(4, 2, 88, 20));
    EXPECT_EQ(b.getBounds(), R(96, 2, 88, 20));
    EXPECT_EQ(c.getBounds(), R(188, 2, 88, 20));

    // 100 inner pixels over three: shares of 30, the last takes the 32 that remain.
    juce::TextButton d, e, f;
    td::ButtonRow uneven({ &d, &e, &f });
    // After 8 pixels of gaps 92 remain; 92 / 3 rounds down to 30 and the last button takes the
    // extra 2.
    uneven.setBounds(0, 0, 108, 24);
    EXPECT_EQ(d.getBounds(), R(4, 2, 30, 20));
    EXPECT_EQ(e.getBounds(), R(38, 2, 30, 20));
    EXPECT_EQ(f.getBounds(), R(72, 2, 32, 20));

    juce::TextButton only;
    td::ButtonRow one({ &only });
    one.setBounds(0, 0, 280, 24);
    EXPECT_EQ(only.getBounds(), R(4, 2, 272, 20));

    // An empty list adds no children and still lays out.
    td::ButtonRow none({});
    none.setBounds(0, 0, 280, 24);
    EXPECT_EQ(none.getNumChildComponents(), 0);
}

TEST_F(RowWidgetsTest, HeadingRowPlacesItsControlAndMeasuresItsTag)
{
    juce::TextButton lock;
    td::HeadingRow heading("Tuning", &lock, 50);
    heading.setBounds(0, 0, 280, 24);
    // The control sits flush with the right edge, 280 - 50 = 230, with no margin, inset 2 pixels
    // vertically.
    EXPECT_EQ(lock.getBounds(), R(230, 2, 50, 20));
    EXPECT_TRUE(lock.isVisible());
    EXPECT_EQ(lock.getParentComponent(), &heading);

    juce::GlyphArrangement glyphs;
    // The tag is sized from the upper-cased title measured in jostFont at 22: its width plus 8,
    // from x 4, full row height.
    glyphs.addLineOfText(td::jostFont(22.0f), "TUNING", 0.0f, 0.0f);
    const int textWidth = static_cast<int>(std::ceil(glyphs.getBoundingBox(0, -1, true).getWidth()));
    EXPECT_EQ(heading.tagBounds, R(4, 0, textWidth + 8, 24));
    EXPECT_GT(textWidth, 40);

    // Setting a narrower width repositions the same control at once: 280 - 30 = 250.
    heading.setRightControl(&lock, 30);
    EXPECT_EQ(lock.getBounds(), R(250, 2, 30, 20));

    // A null control takes the old one off the heading and clears rightControl.
    heading.setRightControl(nullptr, 0);
    EXPECT_EQ(lock.getParentComponent(), nullptr);
    EXPECT_EQ(heading.rightControl, nullptr);
}

TEST_F(RowWidgetsTest, HeadingWithZeroRightWidthNeverPositionsItsControl)
{
    juce::TextButton control;
    control.setBounds(1, 1, 5, 5);
    // A right width of 0 leaves the control unpositioned, so the bounds set beforehand survive.
    td::HeadingRow heading("Pitch", &control, 0);
    heading.setBounds(0, 0, 280, 24);
    EXPECT_EQ(control.getBounds(), R(1, 1, 5, 5));
}

TEST_F(RowWidgetsTest, HeadingPaintsAnAccentTagBehindWhiteTitle)
{
    // The accent index is global state, so the test sets it back to 0 at the end for the tests
    // after it.
    td::setAccentColourIndex(4);
    td::HeadingRow heading("Amp");
    heading.setBounds(0, 0, 280, 24);
    const auto image = heading.createComponentSnapshot(heading.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(heading.tagBounds.getX() + 1, 1).getARGB(), 0xFF703030u);
    // Just past the tag, the row is left transparent.
    EXPECT_EQ(image.getPixelAt(heading.tagBounds.getRight() + 2, 12).getAlpha(), 0);
    bool anyWhite = false;
    for (int x = heading.tagBounds.getX(); x < heading.tagBounds.getRight(); ++x)
        for (int y = 0; y < 24; ++y)
            anyWhite = anyWhite || image.getPixelAt(x, y).getARGB() == 0xFFFFFFFFu;
    EXPECT_TRUE(anyWhite);
    td::setAccentColourIndex(0);
}

TEST_F(RowWidgetsTest, SectionFrameOutlineStartsTwelvePixelsDownAndIgnoresTheMouse)
{
    td::SectionFrame frame;
    frame.setBounds(0, 0, 280, 100);
    // Both start true, so the call must actually clear them.
    bool self = true, children = true;
    // The frame takes no clicks itself and passes none to children.
    frame.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);

    const auto image = frame.createComponentSnapshot(frame.getLocalBounds(), true, 1.0f);
    // White outline pixels on all four edges, the top edge at y 12; above it and inside the box
    // nothing is white.
    const struct
    {
        int x, y;
        bool white;
    } cases[] = { { 0, 12, true },   { 140, 12, true },  { 279, 50, true }, { 0, 50, true },
                  { 140, 99, true }, { 140, 11, false }, { 0, 5, false },   { 140, 50, false } };
    for (const auto& c : cases)
        EXPECT_EQ(image.getPixelAt(c.x, c.y).getARGB() == 0xFFFFFFFFu, c.white) << c.x << "," << c.y;
}

TEST_F(RowWidgetsTest, WheelComboIgnoresInertialScrolling)
{
    td::ComboRow row("Wave");
    row.combo.addItemList({ "Saw", "Square", "Triangle" }, 1);
    row.combo.setSelectedId(2, juce::dontSendNotification);
    row.setBounds(0, 0, 280, 24);

    const auto event = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(),
                                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row.combo, &row.combo,
                                        juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    juce::MouseWheelDetails wheel{};
    // Marked inertial, the move is ignored; the same move unmarked changes the item.
    wheel.deltaY = -1.0f;
    wheel.isInertial = true;
    row.combo.mouseWheelMove(event, wheel);
    EXPECT_EQ(row.combo.getSelectedId(), 2);

    wheel.isInertial = false;
    row.combo.mouseWheelMove(event, wheel);
    EXPECT_NE(row.combo.getSelectedId(), 2);
}

TEST_F(RowWidgetsTest, OneWheelNotchMovesAMenuByOneItem)
{
    td::ComboRow row("Wave");
    row.combo.addItemList({ "Saw", "Square", "Triangle", "Sine", "Pulse" }, 1);
    // Item 4, Sine, is disabled, so the steps must skip it.
    row.combo.setItemEnabled(4, false);
    row.combo.setSelectedId(1, juce::dontSendNotification);
    row.setBounds(0, 0, 280, 24);

    const auto event = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(),
                                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row.combo, &row.combo,
                                        juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    // Turns the wheel by a number of notches, in the units one notch delivers.
    const auto turn = [&](float notches) {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = notches * td::WheelNotches::unitsPerNotch;
        row.combo.mouseWheelMove(event, wheel);
    };

    // Down the wheel goes down the list, one item a notch; a disabled item is stepped over.
    const struct
    {
        float notches;
        int selectedId;
    } steps[] = { { -1.0f, 2 }, { -1.0f, 3 }, { -1.0f, 5 }, { -1.0f, 5 }, { 1.0f, 3 },
                  { 0.5f, 3 },  { 0.5f, 2 },  { 2.0f, 1 },  { 1.0f, 1 } };
    // Traced: 1 to 2 to 3, over 4 to 5, held at the end; up over 4 to 3; two half notches add to
    // one and reach 2; two notches from 2 stop at the first item.
    for (const auto& step : steps)
    {
        turn(step.notches);
        EXPECT_EQ(row.combo.getSelectedId(), step.selectedId) << step.notches;
    }
}

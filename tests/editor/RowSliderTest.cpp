// The editor's sliders under the mouse: a click on the handle leaves the value alone, a drag moves
// it on from where it was, a click on the track away from the handle jumps there, and one wheel
// notch moves it by a fine step.
#include "core/PluginProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "editor/AdditiveColumn.h"
#include "editor/ComponentSearch.h"
#include "editor/AmpPanel.h"
#include "editor/FilterPanel.h"
#include "editor/PitchPanel.h"
#include "editor/PluginEditor.h"
#include "editor/RowSlider.h"
#include "editor/SliderWidgets.h"
#include "editor/WheelNotches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace td = tormeldrizzek;

namespace
{
using td::descendantsOf;

// A left-button event on `slider` at `position`, pressed at `pressedAt`.
juce::MouseEvent pointer(juce::Slider& slider, juce::Point<float> position, juce::Point<float> pressedAt,
                         juce::Time when, bool dragged)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &slider, &slider, when, pressedAt, when, 1, dragged);
}

void click(juce::Slider& slider, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    slider.mouseDown(pointer(slider, at, at, now, false));
    slider.mouseUp(pointer(slider, at, at, now, false));
}

// A right-button press at `at`, dragged by `dx`, then released.
void rightDrag(juce::Slider& slider, juce::Point<float> at, float dx)
{
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&](juce::Point<float> p, bool dragged) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                                juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &slider, &slider, now, at, now, 1, dragged);
    };
    slider.mouseDown(event(at, false));
    slider.mouseDrag(event(at.translated(dx, 0.0f), true));
    slider.mouseUp(event(at.translated(dx, 0.0f), true));
}

// A right-button double click at `at`.
void rightDoubleClick(juce::Slider& slider, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    slider.mouseDoubleClick(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                             juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, &slider, &slider, now, at, now, 2, false));
}

// Types `text` into the slider's value box, as a click on the box and Return do.
void typeIntoValueBox(juce::Slider& slider, const juce::String& text)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
        {
            box->setText(text, juce::sendNotificationSync);
            return;
        }
    ADD_FAILURE() << "no value box";
}

void drag(juce::Slider& slider, juce::Point<float> from, float dx)
{
    const auto now = juce::Time::getCurrentTime();
    slider.mouseDown(pointer(slider, from, from, now, false));
    const auto to = from.translated(dx, 0.0f);
    slider.mouseDrag(pointer(slider, to, from, now, true));
    slider.mouseUp(pointer(slider, to, from, now, true));
}

juce::Point<float> handleCentre(juce::Slider& slider)
{
    return { slider.getPositionOfValue(slider.getValue()), static_cast<float>(slider.getHeight()) * 0.5f };
}

float trackLength(juce::Slider& slider)
{
    return slider.getPositionOfValue(slider.getMaximum()) - slider.getPositionOfValue(slider.getMinimum());
}

// Where a slider lands for a share of its track, on its legal values.
double valueAtProportion(juce::Slider& slider, double proportion)
{
    return slider.getNormalisableRange().snapToLegalValue(slider.proportionOfLengthToValue(proportion));
}

class RowSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        td::setAccentColourIndex(0);
        processor = std::make_unique<td::TormelDrizzekProcessor>();
        editor = std::make_unique<td::PluginEditor>(*processor);
    }
    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // The slider of the row with this caption on the panel of type Panel.
    template <typename Panel>
    juce::Slider& slider(const juce::String& caption)
    {
        auto* panel = descendantsOf<Panel>(*editor).front();
        for (auto* r : descendantsOf<td::SliderRow>(*panel))
            if (r->label.getText() == caption)
                return r->slider;
        ADD_FAILURE() << "no row " << caption;
        return descendantsOf<td::SliderRow>(*editor).front()->slider;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    td::testsupport::IsolatedSettings settings;
    std::unique_ptr<td::TormelDrizzekProcessor> processor;
    std::unique_ptr<td::PluginEditor> editor;
};
} // namespace

TEST_F(RowSliderTest, AClickOnTheHandleLeavesEverySlidersValueAlone)
{
    const auto rows = descendantsOf<td::SliderRow>(*editor);
    ASSERT_GT(rows.size(), 40u);
    int tried = 0;
    for (auto* r : rows)
    {
        auto& slider = r->slider;
        if (!slider.isEnabled() || slider.getWidth() == 0)
            continue;
        SCOPED_TRACE(r->label.getText());
        const double before = slider.getValue();
        // The centre, and 3 pixels either side, still on the 10-pixel handle.
        for (const float offset : { 0.0f, 3.0f, -3.0f })
        {
            click(slider, handleCentre(slider).translated(offset, 0.0f));
            EXPECT_EQ(slider.getValue(), before) << "offset " << offset;
        }
        ++tried;
    }
    EXPECT_GT(tried, 40);
}

TEST_F(RowSliderTest, ADragMovesFromWhereTheHandleWasAndTheTrackStillJumps)
{
    for (auto* s :
         { &slider<td::PitchPanel>("Transpose"), &slider<td::FilterPanel>("Cutoff"), &slider<td::AmpPanel>("Decay"),
           &slider<td::AmpPanel>("Gain"), &slider<td::AdditiveColumn>("Stretch") })
    {
        auto& knob = *s;
        SCOPED_TRACE(knob.getTextFromValue(knob.getValue()));
        const double start = knob.valueToProportionOfLength(knob.getValue());
        const float track = trackLength(knob);
        ASSERT_GT(track, 100.0f);

        // Grabbed 3 pixels right of its centre and moved 20 pixels: the handle follows the pointer,
        // it does not first jump under it.
        const float dx = start < 0.5 ? 20.0f : -20.0f;
        drag(knob, handleCentre(knob).translated(3.0f, 0.0f), dx);
        // Compared along the track, within half a pixel (the value lands on its legal grid).
        const double halfPixel = 0.5 / track;
        EXPECT_NEAR(knob.valueToProportionOfLength(knob.getValue()), start + dx / track, halfPixel);

        // A click on the track far from the handle moves it there.
        const double target = knob.valueToProportionOfLength(knob.getValue()) < 0.5 ? 0.85 : 0.15;
        const float x = knob.getPositionOfValue(knob.proportionOfLengthToValue(target));
        click(knob, { x, static_cast<float>(knob.getHeight()) * 0.5f });
        EXPECT_NEAR(knob.valueToProportionOfLength(knob.getValue()), target, halfPixel);
    }
}

TEST_F(RowSliderTest, OneWheelNotchMovesAFineStep)
{
    const auto notch = [](juce::Slider& slider, float amount, int serial) {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = amount;
        // Events of one time stamp count once; each notch comes later than the one before.
        const auto when = juce::Time(juce::Time::currentTimeMillis() + serial);
        const juce::Point<float> at(10.0f, 10.0f);
        slider.mouseWheelMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                               juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                               when, at, when, 0, false),
                              wheel);
    };

    // Decay moves a hundredth of its track (on its curve, landing on its millisecond grid).
    auto& decay = slider<td::AmpPanel>("Decay");
    decay.setValue(0.25, juce::sendNotificationSync);
    ASSERT_DOUBLE_EQ(decay.getValue(), 0.25);
    const double up =
        valueAtProportion(decay, decay.valueToProportionOfLength(0.25) + td::RowSlider::wheelStepProportion);
    notch(decay, td::WheelNotches::unitsPerNotch, 1);
    EXPECT_NEAR(decay.getValue(), up, 1e-9);
    // The framework's own step was a third of that: 0.250 s to 0.332 s.
    EXPECT_LT(decay.getValue(), 0.3);
    notch(decay, -td::WheelNotches::unitsPerNotch, 2);
    EXPECT_NEAR(decay.getValue(), 0.25, 1e-9);

    // A slider whose legal values lie further apart than the fine step moves to the next one.
    auto& bendUp = slider<td::PitchPanel>("Bend Up");
    bendUp.setValue(2.0, juce::sendNotificationSync);
    notch(bendUp, td::WheelNotches::unitsPerNotch, 3);
    EXPECT_DOUBLE_EQ(bendUp.getValue(), 3.0);

    // Half notches from a smooth-scrolling device add up to one.
    notch(bendUp, td::WheelNotches::unitsPerNotch * 0.5f, 4);
    EXPECT_DOUBLE_EQ(bendUp.getValue(), 3.0);
    notch(bendUp, td::WheelNotches::unitsPerNotch * 0.5f, 5);
    EXPECT_DOUBLE_EQ(bendUp.getValue(), 4.0);
}

TEST_F(RowSliderTest, TypedTextThatIsNotAValueKeepsTheValueAndUnitsAreUnderstood)
{
    struct Case
    {
        juce::Slider* slider;
        double start;
        const char* typed;
        double expected; // before the slider's own snapping
    };
    auto& decay = slider<td::AmpPanel>("Decay");
    auto& sustain = slider<td::AmpPanel>("Sustain");
    auto& cutoff = slider<td::FilterPanel>("Cutoff");
    auto& transpose = slider<td::PitchPanel>("Transpose");
    const Case cases[] = {
        // Not numbers: the value stays.
        { &decay, 0.1, "abc", 0.1 },
        { &decay, 0.1, "five", 0.1 },
        { &decay, 0.1, "", 0.1 },
        { &decay, 0.1, "   ", 0.1 },
        { &decay, 0.1, "inf", 0.1 },
        { &decay, 0.1, "nan", 0.1 },
        { &decay, 0.1, "-inf", 0.1 },
        { &cutoff, 2000.0, "abc", 2000.0 },
        // A unit the box does not show is not guessed at.
        { &decay, 0.1, "2 kHz", 0.1 },
        { &decay, 0.1, "3 c", 0.1 },
        // The box's unit, with its usual prefix.
        { &decay, 0.1, "250 ms", 0.25 },
        { &decay, 0.1, "500ms", 0.5 },
        { &decay, 0.1, "2 s", 2.0 },
        { &decay, 0.1, "2s", 2.0 },
        { &cutoff, 1000.0, "2 kHz", 2000.0 },
        { &cutoff, 1000.0, "2kHz", 2000.0 },
        { &cutoff, 1000.0, "440 Hz", 440.0 },
        { &transpose, 0.0, "-1200 c", -1200.0 },
        { &sustain, 1.0, "50 %", 0.5 },
        { &sustain, 1.0, "50%", 0.5 },
        // A decimal comma reads as a point.
        { &decay, 0.1, "1,5", 1.5 },
        { &cutoff, 1000.0, "1,5 kHz", 1500.0 },
        { &decay, 0.1, "1,50", 1.5 },
        { &decay, 0.1, "0,500", 0.5 },
        // Commas before groups of exactly three digits group thousands.
        { &cutoff, 2000.0, "1,000", 1000.0 },
        { &cutoff, 1000.0, "12,500 Hz", 12500.0 },
        { &decay, 0.1, "1,000 ms", 1.0 },
        { &decay, 0.1, "1,0000", 1.0 },
        { &cutoff, 2000.0, "1,000.5", 2000.0 },
        // A prefix reads in either case where the box offers only one of that letter.
        { &cutoff, 1000.0, "2 KHz", 2000.0 },
        { &cutoff, 1000.0, "2 KHZ", 2000.0 },
        { &decay, 0.1, "250 MS", 0.25 },
        // Plain numbers read as they always did.
        { &decay, 0.1, "0.3", 0.3 },
        { &sustain, 1.0, "25", 0.25 },
        { &transpose, 0.0, "700", 700.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String("typed \"") + c.typed + "\" over " + juce::String(c.start));
        c.slider->setValue(c.start, juce::sendNotificationSync);
        const double before = c.slider->getValue();
        typeIntoValueBox(*c.slider, c.typed);
        const double expected =
            c.expected == c.start ? before : c.slider->getNormalisableRange().snapToLegalValue(c.expected);
        EXPECT_NEAR(c.slider->getValue(), expected, 1e-6 * std::max(1.0, std::abs(expected)));
    }
}

TEST_F(RowSliderTest, ARightClickOrRightDragOnTheTrackMovesNothing)
{
    for (auto* s :
         { &slider<td::AmpPanel>("Decay"), &slider<td::FilterPanel>("Cutoff"), &slider<td::PitchPanel>("Transpose") })
    {
        auto& knob = *s;
        // Away from the default, so that a reset to it would show too.
        knob.setValue(knob.proportionOfLengthToValue(0.3), juce::sendNotificationSync);
        const double before = knob.getValue();
        SCOPED_TRACE(knob.getTextFromValue(before));
        const float x = knob.getPositionOfValue(knob.proportionOfLengthToValue(0.85));
        const juce::Point<float> onTrack{ x, static_cast<float>(knob.getHeight()) * 0.5f };
        rightDrag(knob, onTrack, 0.0f);
        EXPECT_EQ(knob.getValue(), before);
        rightDrag(knob, onTrack, 30.0f);
        EXPECT_EQ(knob.getValue(), before);
        // The handle itself too, and a right double click.
        rightDrag(knob, handleCentre(knob), 30.0f);
        EXPECT_EQ(knob.getValue(), before);
        rightDoubleClick(knob, onTrack);
        EXPECT_EQ(knob.getValue(), before);
    }
}

TEST_F(RowSliderTest, KeysMoveAsWheelNotchesDoAndHomeEndReachTheEnds)
{
    const auto press = [](juce::Slider& s, int code) { return s.keyPressed(juce::KeyPress(code)); };
    for (auto* s :
         { &slider<td::AmpPanel>("Attack"), &slider<td::FilterPanel>("Cutoff"), &slider<td::AmpPanel>("Decay") })
    {
        auto& knob = *s;
        SCOPED_TRACE(knob.getTextFromValue(knob.getValue()));
        knob.setValue(knob.proportionOfLengthToValue(0.3), juce::sendNotificationSync);
        // Each key moves as far as the same number of wheel notches would from where it is.
        const struct
        {
            int key;
            double notches;
        } steps[] = { { juce::KeyPress::rightKey, 1 },   { juce::KeyPress::leftKey, -1 },
                      { juce::KeyPress::upKey, 1 },      { juce::KeyPress::downKey, -1 },
                      { juce::KeyPress::pageUpKey, 10 }, { juce::KeyPress::pageDownKey, -10 } };
        for (const auto& step : steps)
        {
            const double p = knob.valueToProportionOfLength(knob.getValue());
            ASSERT_TRUE(press(knob, step.key));
            EXPECT_NEAR(knob.getValue(), valueAtProportion(knob, p + step.notches * td::RowSlider::wheelStepProportion),
                        1e-9)
                << step.key;
        }
        EXPECT_EQ(td::RowSlider::notchesPerPage, 10);
        // The ends, as far as the slider's legal values reach.
        const auto& range = knob.getNormalisableRange();
        ASSERT_TRUE(press(knob, juce::KeyPress::endKey));
        EXPECT_EQ(knob.getValue(), range.snapToLegalValue(knob.getMaximum()));
        ASSERT_TRUE(press(knob, juce::KeyPress::homeKey));
        EXPECT_EQ(knob.getValue(), range.snapToLegalValue(knob.getMinimum()));
    }
    // Attack from 1 ms: one press is one notch along its curve, not 1 % of its range (0.101 s).
    auto& attack = slider<td::AmpPanel>("Attack");
    attack.setValue(0.001, juce::sendNotificationSync);
    press(attack, juce::KeyPress::rightKey);
    EXPECT_LT(attack.getValue(), 0.05);
    // A slider of whole steps moves one legal step.
    auto& bendUp = slider<td::PitchPanel>("Bend Up");
    bendUp.setValue(2.0, juce::sendNotificationSync);
    press(bendUp, juce::KeyPress::upKey);
    EXPECT_DOUBLE_EQ(bendUp.getValue(), 3.0);
    press(bendUp, juce::KeyPress::downKey);
    EXPECT_DOUBLE_EQ(bendUp.getValue(), 2.0);
    // Every slider of a row takes the keyboard focus, so the keys can reach it.
    for (auto* r : descendantsOf<td::SliderRow>(*editor))
        EXPECT_TRUE(r->slider.getWantsKeyboardFocus()) << r->label.getText();
}

#include "editor/RowSlider.h"

#include "editor/TypedValue.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// A pointer a pixel beside the drawn handle still means the handle.
constexpr float handleGrace = 1.0f;
// The share of the track by which the framework's own wheel handling moves a slider per wheel
// unit; a wheel step is handed to it in those units, so that it brackets the change as one
// gesture for the host as it does for its own steps.
constexpr double frameworkWheelProportion = 0.15;
} // namespace

RowSlider::RowSlider()
{
    // The arrow, page and Home/End keys reach a slider only while it holds the focus.
    setWantsKeyboardFocus(true);
}

bool RowSlider::isOnHandle(juce::Point<float> position)
{
    if (getSliderStyle() != LinearHorizontal)
        return false;
    // The look and feel draws the handle as a circle whose diameter it calls the thumb radius.
    const float halfWidth = 0.5f * static_cast<float>(getLookAndFeel().getSliderThumbRadius(*this)) + handleGrace;
    return std::abs(position.x - getPositionOfValue(getValue())) <= halfWidth;
}

void RowSlider::mouseDown(const juce::MouseEvent& e)
{
    // The right button opens menus elsewhere; on a track it would only move the value by accident.
    ignoringPress = e.mods.isPopupMenu();
    if (ignoringPress)
        return;
    holdingHandle = isEnabled() && isOnHandle(e.position);
    handleMoved = false;
    valueAtPress = getValue();
    setSliderSnapsToMousePosition(!holdingHandle);
    if (holdingHandle)
    {
        // Dragging the handle moves it with the pointer, one pixel of track per pixel.
        const float track = getPositionOfValue(getMaximum()) - getPositionOfValue(getMinimum());
        setMouseDragSensitivity(std::max(1, juce::roundToInt(std::abs(track))));
    }
    juce::Slider::mouseDown(e);
}

void RowSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (ignoringPress)
        return;
    if (holdingHandle && e.getDistanceFromDragStartX() != 0)
        handleMoved = true;
    juce::Slider::mouseDrag(e);
}

void RowSlider::mouseUp(const juce::MouseEvent& e)
{
    if (!ignoringPress)
        juce::Slider::mouseUp(e);
    ignoringPress = false;
    holdingHandle = false;
}

void RowSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick(e);
}

bool RowSlider::keyPressed(const juce::KeyPress& key)
{
    if (!isEnabled() || key.getModifiers().isAnyModifierKeyDown())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        const ScopedDragNotification gesture(*this);
        setValue(code == juce::KeyPress::homeKey ? getMinimum() : getMaximum(), juce::sendNotificationSync);
        return true;
    }
    const int notches = code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey    ? 1
                        : code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey ? -1
                        : code == juce::KeyPress::pageUpKey                                  ? notchesPerPage
                        : code == juce::KeyPress::pageDownKey                                ? -notchesPerPage
                                                                                             : 0;
    if (notches == 0)
        return false;
    stepByNotches(notches);
    return true;
}

juce::TextEditor* RowSlider::openValueBox()
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            if (auto* box = label->getCurrentTextEditor())
                return box;
    return nullptr;
}

void RowSlider::focusGained(FocusChangeType cause)
{
    // In a host's window under a window manager, the plug-in's window may get the system's
    // keyboard focus only after the value box asked for it. The framework then hands the focus to
    // the component that held it before the window lost it (this slider, clicked earlier), and
    // typed keys would move the value (End to the maximum) instead of going into the box.
    if (auto* box = openValueBox())
    {
        box->grabKeyboardFocus();
        return;
    }
    juce::Slider::focusGained(cause);
}

void RowSlider::stepByNotches(int notches)
{
    const double target = valueToProportionOfLength(getValue()) + wheelProportionFor(notches);
    const ScopedDragNotification gesture(*this);
    setValue(snapValue(proportionOfLengthToValue(std::clamp(target, 0.0, 1.0)), notDragging),
             juce::sendNotificationSync);
}

double RowSlider::getValueFromText(const juce::String& text)
{
    const auto number = typedNumber(text, getTextValueSuffix());
    if (!number)
        return getValue();
    // The number goes on through the box's own reading (the parameter's text parse, which turns
    // a shown percentage back into its share), so a plain number gives what it always gave.
    return juce::Slider::getValueFromText(juce::String(*number, 12, false));
}

double RowSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    // The press itself goes through the drag code, which would round the value through its
    // position on the track; until the handle moves, the value stays exactly where it was.
    if (holdingHandle && !handleMoved)
        return valueAtPress;
    return juce::Slider::snapValue(attemptedValue, dragMode);
}

void RowSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Momentum after a flick is not the user's notch: it would run the value on by itself.
    if (wheel.isInertial)
        return;
    if (!isEnabled() || !isScrollWheelEnabled())
    {
        juce::Slider::mouseWheelMove(e, wheel);
        return;
    }
    const int notches = notchCounter.take(WheelNotches::amountOf(wheel));
    if (notches == 0)
        return;
    juce::MouseWheelDetails step{};
    step.deltaY = static_cast<float>(wheelProportionFor(notches) / frameworkWheelProportion);
    juce::Slider::mouseWheelMove(e, step);
}

double RowSlider::wheelProportionFor(int notches)
{
    const double value = getValue();
    const double start = valueToProportionOfLength(value);
    const double direction = notches < 0 ? -1.0 : 1.0;
    const auto& range = getNormalisableRange();
    // Legal values further apart than the fine step (whole semitones, a choice's items): the
    // smallest move that reaches the next one.
    for (int k = std::abs(notches);; ++k)
    {
        const double target = std::clamp(start + direction * k * wheelStepProportion, 0.0, 1.0);
        if (range.snapToLegalValue(proportionOfLengthToValue(target)) != value || target <= 0.0 || target >= 1.0)
            return target - start;
    }
}
} // namespace tormeldrizzek

#include "editor/RowSlider.h"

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
    holdingHandle = isEnabled() && !e.mods.isPopupMenu() && isOnHandle(e.position);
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
    if (holdingHandle && e.getDistanceFromDragStartX() != 0)
        handleMoved = true;
    juce::Slider::mouseDrag(e);
}

void RowSlider::mouseUp(const juce::MouseEvent& e)
{
    juce::Slider::mouseUp(e);
    holdingHandle = false;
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

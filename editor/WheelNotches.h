#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// Counts mouse-wheel movement in notches. A notch of a wheel on Linux arrives as 50/256 of the
// framework's wheel unit; smooth-scrolling devices send fractions of that, which add up here
// until they make a whole notch. Message thread.
class WheelNotches
{
public:
    static constexpr float unitsPerNotch = 50.0f / 256.0f;

    // The whole notches that `amount` (framework wheel units, positive up) completes, signed;
    // what is left over waits for the next movement.
    int take(float amount);

    // The amount of a wheel event along its main axis, positive for up or right-to-left, with a
    // reversed (natural) direction undone.
    static float amountOf(const juce::MouseWheelDetails& wheel);

private:
    double pending = 0.0;
};
} // namespace tormeldrizzek

#pragma once

#include "editor/WheelNotches.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// The horizontal slider of an editor row, handled as in the plug-ins users know: a click on the
// handle leaves the value alone and a drag moves it on from where it was, while a click on the
// track away from the handle still jumps there; one notch of the mouse wheel moves it by a fine
// step. Message thread.
class RowSlider : public juce::Slider
{
public:
    // How far one wheel notch moves the handle, as a share of the track; a slider whose legal
    // values lie further apart moves to the next one.
    static constexpr double wheelStepProportion = 0.01;

    RowSlider() = default;

    // True when a press at this point (slider coordinates) lands on the handle.
    bool isOnHandle(juce::Point<float> position);

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    double snapValue(double attemptedValue, DragMode) override;

private:
    // The share of the track that `notches` wheel notches move the value by from where it is.
    double wheelProportionFor(int notches);

    bool holdingHandle = false;
    bool handleMoved = false;
    double valueAtPress = 0.0;
    WheelNotches notchCounter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RowSlider)
};
} // namespace tormeldrizzek

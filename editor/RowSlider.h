#pragma once

#include "editor/WheelNotches.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// The horizontal slider of an editor row, handled as in the plug-ins users know: a click on the
// handle leaves the value alone and a drag moves it on from where it was, while a click on the
// track away from the handle still jumps there; one notch of the mouse wheel moves it by a fine
// step, and so does an arrow key. A right-click moves nothing, and typed text that is not a value
// leaves the value alone. Message thread.
class RowSlider : public juce::Slider
{
public:
    // How far one wheel notch moves the handle, as a share of the track; a slider whose legal
    // values lie further apart moves to the next one.
    static constexpr double wheelStepProportion = 0.01;

    // Page Up and Page Down move this many wheel notches.
    static constexpr int notchesPerPage = 10;

    RowSlider();

    // True when a press at this point (slider coordinates) lands on the handle.
    bool isOnHandle(juce::Point<float> position);

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed(const juce::KeyPress&) override;
    // While the value box is open, the keys belong to it: focus that comes back to the slider
    // (the window getting the system's focus back) is passed on to the box.
    void focusGained(FocusChangeType) override;
    // The open value box's text editor; null while the box is closed.
    juce::TextEditor* openValueBox();
    double snapValue(double attemptedValue, DragMode) override;
    // The value of what was typed into the value box, read in the unit the box shows; the value
    // as it is when the text is not one.
    double getValueFromText(const juce::String& text) override;

private:
    // The share of the track that `notches` wheel notches move the value by from where it is.
    double wheelProportionFor(int notches);
    // Moves the value by `notches` wheel notches as one change for the host.
    void stepByNotches(int notches);

    bool ignoringPress = false;
    bool holdingHandle = false;
    bool handleMoved = false;
    double valueAtPress = 0.0;
    WheelNotches notchCounter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RowSlider)
};
} // namespace tormeldrizzek

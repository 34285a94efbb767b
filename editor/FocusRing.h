#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// The one mark of keyboard focus in the window: a light ring drawn just outside whichever control
// of its parent (the design canvas) holds the focus, whatever kind of control that is, so that every
// stop of the Tab walk shows where it is. It follows the control when it moves and hides when the
// focus leaves the canvas. Never takes the mouse. Message thread.
class FocusRing : public juce::Component, private juce::FocusChangeListener, private juce::ComponentListener
{
public:
    // Room between the control and the ring: rows leave 2 pixels above and below a control.
    static constexpr int margin = 2;

    FocusRing();
    ~FocusRing() override;

    // Rings `focused` when it lies inside this ring's parent; hides otherwise.
    void follow(juce::Component* focused);
    juce::Component* target() const { return followed.getComponent(); }

    void paint(juce::Graphics&) override;

private:
    void globalFocusChanged(juce::Component* focusedComponent) override;
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component&) override;
    void place();

    juce::Component::SafePointer<juce::Component> followed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusRing)
};
} // namespace tormeldrizzek

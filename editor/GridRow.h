#pragma once

#include "editor/WheelNotches.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

namespace tormeldrizzek
{
// The non-slider rows of the editor's panels. Each lays its children out in a row of the panel's
// 24-pixel grid: controls at most 20 pixels high, inset 4 pixels left and right. Message thread.

// A combo box that steps its selection by one item per notch of the mouse wheel but ignores
// momentum scrolling, so a flick over the panel does not run through a whole list.
class WheelComboBox : public juce::ComboBox
{
public:
    WheelComboBox();
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // Selects the nearest enabled item `delta` items away, as the arrow keys do.
    void stepSelection(int delta);

    WheelNotches notchCounter;
};

// Caption on the left, combo box (at most 160 pixels wide) beside it.
class ComboRow : public juce::Component
{
public:
    explicit ComboRow(const juce::String& caption);
    void resized() override;

    juce::Label label;
    WheelComboBox combo;
};

// Caption on the left, a caller-owned button beside it; the button must outlive the row.
class LabelledButtonRow : public juce::Component
{
public:
    LabelledButtonRow(const juce::String& caption, juce::Button& button);
    void resized() override;

    juce::Label label;
    juce::Button& button;
};

// One line of white text across the row.
class StatusRow : public juce::Component
{
public:
    explicit StatusRow(const juce::String& text);
    void resized() override;

    juce::Label label;
};

// A section title on an accent-coloured tag, with an optional caller-owned control flush right.
class HeadingRow : public juce::Component
{
public:
    HeadingRow(const juce::String& title, juce::Component* rightControl = nullptr, int rightWidth = 0);

    // Replaces the right-hand control; null removes the current one.
    void setRightControl(juce::Component* control, int width);

    void resized() override;
    void paint(juce::Graphics&) override;

    juce::String title;
    juce::Component* rightControl = nullptr;
    int rightWidth = 0;
    juce::Rectangle<int> tagBounds;
};

// Caller-owned buttons sharing the row's width equally, the last one taking what rounding leaves.
class ButtonRow : public juce::Component
{
public:
    ButtonRow(std::initializer_list<juce::Button*> buttonList);
    void resized() override;

    std::vector<juce::Button*> buttons;
};

// Rows one under another on the 24-pixel grid from the top of their panel, each `width` wide.
void stackRows(std::initializer_list<juce::Component*> rows, int width);

// The white outline behind a panel. It starts 12 pixels down so that the panel's heading tag sits
// across its top line; it never takes mouse clicks.
class SectionFrame : public juce::Component
{
public:
    SectionFrame();
    void paint(juce::Graphics&) override;
};
} // namespace tormeldrizzek

/*
 * Lays out the editor's non-slider rows on a shared frame. rowFrame centres a band at most 20
 * pixels high in the row and takes a 4-pixel inset off each side. layCaptionAndControl then splits
 * that band into a caption and a control. WheelComboBox turns each wheel notch into a one-item
 * step. HeadingRow measures its title to size its accent tag, and ButtonRow divides the width
 * among its buttons.
 */
#include "editor/GridRow.h"

#include "editor/PluginLookAndFeel.h"

#include <algorithm>

namespace tormeldrizzek
{
namespace
{
constexpr int gridRowHeight = 24;
constexpr int controlHeight = 20;
constexpr int inset = 4;
constexpr int gap = 4;
constexpr int captionWidth = 60;
constexpr int maxControlWidth = 160;
constexpr float headingHeight = 22.0f;

// The vertical band and inner width every row shares.
struct RowFrame
{
    int x, ry, rh, iw;
};

// Example: bounds (0, 24, 280, 24) give rh 20, ry 26 and iw 272. A row narrower than 8 pixels gets
// iw 0.
RowFrame rowFrame(juce::Rectangle<int> bounds)
{
    const int rh = std::min(bounds.getHeight(), controlHeight);
    return { bounds.getX(), bounds.getY() + (bounds.getHeight() - rh) / 2, rh,
             std::max(0, bounds.getWidth() - 2 * inset) };
}

void setUpCaption(juce::Label& label)
{
    label.setBorderSize(juce::BorderSize<int>(0));
    label.setJustificationType(juce::Justification::centred);
}

// Example with iw 272: the caption sits at x + 4 and is 60 wide; the control starts at x + 68 and
// is min(208, 160) = 160 wide. With iw 50 the caption takes all 50 and the gap and control get 0.
void layCaptionAndControl(juce::Rectangle<int> bounds, juce::Component& caption, juce::Component& control)
{
    const auto f = rowFrame(bounds);
    const int cw = std::min(f.iw, captionWidth);
    const int g = std::min(f.iw - cw, gap);
    caption.setBounds(f.x + inset, f.ry, cw, f.rh);
    control.setBounds(f.x + inset + cw + g, f.ry, std::min(f.iw - cw - g, maxControlWidth), f.rh);
}
} // namespace

WheelComboBox::WheelComboBox()
{
    setScrollWheelEnabled(true);
}

void WheelComboBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Momentum events are dropped entirely, so a flick stops where the fingers leave the wheel.
    if (wheel.isInertial)
        return;
    // The framework's own handling needs two notches of a Linux wheel for one item. The box's
    // text label also reports its wheel events to the box as a listener; those arrive a second
    // time as the box's own and are counted only then.
    if (!isEnabled() || isPopupActive() || event.eventComponent != this)
    {
        juce::ComboBox::mouseWheelMove(event, wheel);
        return;
    }
    // Up the wheel goes up the list.
    for (int notches = notchCounter.take(WheelNotches::amountOf(wheel)); notches != 0; notches += notches > 0 ? -1 : 1)
        stepSelection(notches > 0 ? -1 : 1);
}

void WheelComboBox::stepSelection(int delta)
{
    // Skips disabled items and leaves the selection unchanged when none is left in that direction.
    // Example: at index 2 with delta -1 and item 1 disabled, item 0 is selected.
    for (int i = getSelectedItemIndex() + delta; i >= 0 && i < getNumItems(); i += delta)
    {
        if (isItemEnabled(getItemId(i)))
        {
            setSelectedItemIndex(i);
            return;
        }
    }
}

ComboRow::ComboRow(const juce::String& caption) : label({}, caption)
{
    setUpCaption(label);
    addAndMakeVisible(label);
    addAndMakeVisible(combo);
}

void ComboRow::resized()
{
    layCaptionAndControl(getLocalBounds(), label, combo);
}

LabelledButtonRow::LabelledButtonRow(const juce::String& caption, juce::Button& buttonToShow)
    : label({}, caption),
      button(buttonToShow)
{
    setUpCaption(label);
    addAndMakeVisible(label);
    addAndMakeVisible(button);
}

void LabelledButtonRow::resized()
{
    layCaptionAndControl(getLocalBounds(), label, button);
}

StatusRow::StatusRow(const juce::String& text) : label({}, text)
{
    setUpCaption(label);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(label);
}

void StatusRow::resized()
{
    const auto f = rowFrame(getLocalBounds());
    label.setBounds(f.x + inset, f.ry, f.iw, f.rh);
}

HeadingRow::HeadingRow(const juce::String& titleText, juce::Component* control, int width)
    : title(titleText),
      rightControl(control),
      rightWidth(width)
{
    if (rightControl != nullptr)
    {
        addAndMakeVisible(rightControl);
        // Places the control at once, before any bounds have been set from outside.
        resized();
    }
}

void HeadingRow::setRightControl(juce::Component* control, int width)
{
    // For the same control, only the width changes; resized still runs so that it is placed at the
    // new width.
    if (control == rightControl)
    {
        rightWidth = width;
        if (rightControl != nullptr)
            addAndMakeVisible(rightControl);
        resized();
        return;
    }

    // Only detaches the old control; the caller still owns it.
    if (rightControl != nullptr)
        removeChildComponent(rightControl);

    rightControl = control;
    rightWidth = width;

    if (rightControl != nullptr)
    {
        addAndMakeVisible(rightControl);
        resized();
    }
}

void HeadingRow::resized()
{
    const auto bounds = getLocalBounds();
    const auto f = rowFrame(bounds);

    if (rightControl != nullptr && rightWidth > 0)
    {
        // Flush with the right edge, with no inset, and never wider than the row.
        const int cw = std::min(rightWidth, bounds.getWidth());
        rightControl->setBounds(f.x + bounds.getWidth() - cw, f.ry, cw, f.rh);
    }

    // The tag's width is the upper-case title measured in the heading font, plus 8 pixels, at the
    // row's full height. paint draws into tagBounds, so it relies on resized having run.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(jostFont(headingHeight), title.toUpperCase(), 0.0f, 0.0f);
    const auto textWidth = static_cast<int>(std::ceil(glyphs.getBoundingBox(0, -1, true).getWidth()));
    tagBounds = { f.x + inset, 0, textWidth + 8, bounds.getHeight() };
}

void HeadingRow::paint(juce::Graphics& g)
{
    g.setColour(accentColour());
    g.fillRect(tagBounds);
    g.setColour(juce::Colours::white);
    g.setFont(jostFont(headingHeight));
    g.drawText(title.toUpperCase(), tagBounds, juce::Justification::centred, false);
}

ButtonRow::ButtonRow(std::initializer_list<juce::Button*> buttonList)
{
    for (auto* button : buttonList)
    {
        if (button == nullptr)
            continue;
        buttons.push_back(button);
        addAndMakeVisible(button);
    }
}

void ButtonRow::resized()
{
    if (buttons.empty())
        return;

    const auto f = rowFrame(getLocalBounds());
    const int n = static_cast<int>(buttons.size());
    // A row too narrow for the gaps gives its buttons no width rather than a negative one.
    const int share = std::max(0, (f.iw - gap * (n - 1)) / n);
    int x = f.x + inset;
    int remaining = f.iw;

    for (int i = 0; i < n - 1; ++i)
    {
        const int width = std::min(remaining, share);
        buttons[static_cast<size_t>(i)]->setBounds(x, f.ry, width, f.rh);
        remaining -= width;
        const int g = std::min(remaining, gap);
        remaining -= g;
        x += width + g;
    }
    // The last button takes whatever width is left, which absorbs the remainder of the division.
    buttons.back()->setBounds(x, f.ry, remaining, f.rh);
}

SectionFrame::SectionFrame()
{
    setInterceptsMouseClicks(false, false);
}

void SectionFrame::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(juce::Colours::white);
    // The top line and both side lines start at y = 12; the bottom line is the last pixel row.
    g.fillRect(0, 12, w, 1);
    g.fillRect(0, 12, 1, h - 12);
    g.fillRect(w - 1, 12, 1, h - 12);
    g.fillRect(0, h - 1, w, 1);
}

void stackRows(std::initializer_list<juce::Component*> rows, int width)
{
    int y = 0;
    for (auto* row : rows)
    {
        // Rows go at y = 0, 24, 48 and so on, in the order given.
        row->setBounds(0, y, width, gridRowHeight);
        y += gridRowHeight;
    }
}
} // namespace tormeldrizzek

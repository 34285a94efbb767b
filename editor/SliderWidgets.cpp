/*
 * Builds caption-and-slider rows bound to parameters of an AudioProcessorValueTreeState, with
 * optional step snapping and value formatters. A bound row first creates its SliderAttachment,
 * which installs the slider's range and text. Only then does it replace the range through
 * snapControl, and replace the text function and the suffix. fitRowColumns measures the captions
 * and sampled value texts of a group of rows, widens every row to the widest of each, and lays
 * them out again.
 */
#include "editor/SliderWidgets.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
constexpr int textBoxWidth = 52;
constexpr int textBoxHeight = 18;
constexpr int spanningCaptionWidth = 53;
constexpr int controlHeight = 20;
constexpr int inset = 4;
constexpr int gap = 4;

ValueTextFunction decimalsText(int places)
{
    return [places](double v) { return juce::String(v, places, false); };
}
} // namespace

void snapControl(juce::Slider& slider, juce::RangedAudioParameter& parameter, double snap)
{
    // The negated test also returns for a NaN snap, which a plain snap <= 0 check would let
    // through.
    if (!(snap > 0.0))
        return;

    const auto& range = parameter.getNormalisableRange();
    const double start = static_cast<double>(range.start);
    const double end = static_cast<double>(range.end);
    auto* param = &parameter;

    // The first two functions map position to value and back through the parameter's own curve, so
    // the slider moves like the parameter; the third rounds to the step grid. Example: start 20,
    // end 100, snap 5, value 37.4 gives 17.4 / 5 = 3.48, rounded to 3, so 35; a value that rounds
    // past the end is clamped back to it.
    juce::NormalisableRange<double> snapped(
        start, end,
        [param](double, double, double proportion) {
            return static_cast<double>(param->convertFrom0to1(static_cast<float>(proportion)));
        },
        [param](double, double, double value) {
            return static_cast<double>(param->convertTo0to1(static_cast<float>(value)));
        },
        [start, end, snap](double, double, double value) {
            const double v = start + juce::roundToInt((value - start) / snap) * snap;
            return std::clamp(v, start, end);
        });
    // Cleared after construction so that the range adds no step or skew of its own on top of the
    // three functions.
    snapped.interval = 0.0;
    snapped.skew = 1.0;
    slider.setNormalisableRange(snapped);
}

ValueTextFunction textFromValueFor(ValueFormat format)
{
    switch (format)
    {
        case ValueFormat::integer:
            // Non-finite values are printed in double form because converting them to int64 is
            // undefined. Other values are rounded to an integer, so -0.4 prints as "0" rather than
            // "-0".
            return [](double v) {
                // nearbyint in the default rounding mode sends halves to the even neighbour.
                if (!std::isfinite(v))
                    return juce::String(v, 0, false);
                return juce::String(static_cast<juce::int64>(std::nearbyint(v)));
            };
        case ValueFormat::oneDecimal:
            return decimalsText(1);
        case ValueFormat::twoDecimals:
            return decimalsText(2);
        case ValueFormat::threeDecimals:
            return decimalsText(3);
        case ValueFormat::fourDecimals:
            return decimalsText(4);
        case ValueFormat::parameterText:
        default:
            // An empty function tells the row constructors to keep the text the attachment
            // installed.
            return {};
    }
}

SliderRow::SliderRow(juce::AudioProcessorValueTreeState& tree, SliderAttachmentList& attachments,
                     const juce::String& parameterId, const juce::String& caption, bool hasTextBox, int captionWidth,
                     ValueTextFunction textFromValue, const juce::String& suffix, double snap)
    : labelWidth(captionWidth)
{
    // The attachment installs the parameter's range and text first; snapping, the text function
    // and the suffix then replace parts of what it set, so the order matters.
    setUpWidgets(caption, hasTextBox);
    attachments.push_back(
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(tree, parameterId, slider));

    // An unknown id gives no parameter, and the row keeps the attachment's range without snapping.
    if (auto* parameter = tree.getParameter(parameterId))
        snapControl(slider, *parameter, snap);

    if (textFromValue)
        slider.textFromValueFunction = std::move(textFromValue);

    if (suffix.isNotEmpty())
        slider.setTextValueSuffix(suffix);

    // The box still shows text made before the function and suffix were replaced, so it is
    // refreshed here.
    slider.updateText();
}

SliderRow::SliderRow(const juce::String& caption) : labelWidth(spanningCaptionWidth)
{
    setUpWidgets(caption, true);
}

void SliderRow::setUpWidgets(const juce::String& caption, bool hasTextBox)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    if (hasTextBox)
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
    else
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);

    label.setText(caption, juce::dontSendNotification);
    label.setBorderSize(juce::BorderSize<int>(0));
    label.setJustificationType(juce::Justification::centred);

    addAndMakeVisible(slider);
    addAndMakeVisible(label);
}

void SliderRow::resized()
{
    const auto bounds = getLocalBounds();
    // Controls are at most 20 pixels high and centred vertically. Example: 300 by 30 gives rh 20,
    // ry 5, iw 292, caption 53 wide at x 4, gap 4, slider at x 61 and 235 wide. At 50 wide, iw is
    // 42, the caption takes all of it and the slider gets 0.
    const int rh = std::min(bounds.getHeight(), controlHeight);
    const int ry = bounds.getY() + (bounds.getHeight() - rh) / 2;
    const int iw = std::max(0, bounds.getWidth() - 2 * inset);
    const int cw = std::min(labelWidth, iw);
    const int g = std::min(iw - cw, gap);
    label.setBounds(bounds.getX() + inset, ry, cw, rh);
    slider.setBounds(bounds.getX() + inset + cw + g, ry, iw - cw - g, rh);
}

namespace
{
// The room a label's text takes in the label's own font, with the label's border.
int roomFor(juce::Label& label, const juce::String& text)
{
    auto& lookAndFeel = label.getLookAndFeel();
    const float width = juce::GlyphArrangement::getStringWidth(lookAndFeel.getLabelFont(label), text);
    return static_cast<int>(std::ceil(width)) + lookAndFeel.getLabelBorderSize(label).getLeftAndRight();
}

juce::Label* valueBoxOf(juce::Slider& slider)
{
    // Takes the first Label child as the slider's value box; a slider without one gives null.
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
            return box;
    return nullptr;
}

// 21 sample positions, from 0 to 1 in steps of 0.05.
constexpr int valueSamples = 20;
} // namespace

void fitRowColumns(const std::vector<SliderRow*>& rows)
{
    // Starting from the defaults keeps the usual widths for a group whose texts are all narrow.
    int captionWidth = spanningCaptionWidth;
    int valueWidth = textBoxWidth;
    for (auto* row : rows)
    {
        // Captions count in every row, including rows without a value box.
        captionWidth = std::max(captionWidth, roomFor(row->label, row->label.getText()));
        auto& slider = row->slider;
        auto* box = valueBoxOf(slider);
        if (box == nullptr || slider.getTextBoxPosition() == juce::Slider::NoTextBox)
            continue;
        for (int i = 0; i <= valueSamples; ++i)
        {
            // Positions go through the slider's range, so a snapped or curved range is sampled
            // along its travel rather than evenly in value.
            const double value = slider.proportionOfLengthToValue(static_cast<double>(i) / valueSamples);
            valueWidth = std::max(valueWidth, roomFor(*box, slider.getTextFromValue(value)));
        }
    }
    // The second pass gives every row the same widths, so the group's sliders start and end at the
    // same x. resized is called directly because setting labelWidth alone does not lay the row out
    // again.
    for (auto* row : rows)
    {
        row->labelWidth = captionWidth;
        if (row->slider.getTextBoxPosition() != juce::Slider::NoTextBox)
            row->slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, valueWidth, textBoxHeight);
        row->resized();
    }
}

SpanningSliderRow::SpanningSliderRow(juce::AudioProcessorValueTreeState& tree, SliderAttachmentList& attachments,
                                     const juce::String& parameterId, const juce::String& caption,
                                     ValueTextFunction textFromValue, const juce::String& suffix, double snap)
    : SliderRow(tree, attachments, parameterId, caption, true, spanningCaptionWidth, std::move(textFromValue), suffix,
                snap)
{
}

std::unique_ptr<SliderRow> addSliderRow(juce::Component& panel, juce::AudioProcessorValueTreeState& tree,
                                        SliderAttachmentList& attachments, const juce::String& parameterId,
                                        const juce::String& caption, double snap, const juce::String& suffix,
                                        ValueTextFunction textFromValue)
{
    // The caller owns the returned row and must keep it alive while it is the panel's child.
    auto row = std::make_unique<SliderRow>(tree, attachments, parameterId, caption, true, spanningCaptionWidth,
                                           std::move(textFromValue), suffix, snap);
    panel.addAndMakeVisible(*row);
    return row;
}
} // namespace tormeldrizzek

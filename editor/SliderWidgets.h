#pragma once

#include "core/ModuleCatalog.h"
#include "editor/RowSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tormeldrizzek
{
using SliderAttachmentList = std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>>;
using ValueTextFunction = std::function<juce::String(double)>;

// Makes the slider move along the parameter's own curve but land only on start + k * snap.
// snap of 0 or less leaves the slider's range as it is.
void snapControl(juce::Slider& slider, juce::RangedAudioParameter& parameter, double snap);

// The slider text for a value format; empty for the formats that show the parameter's own text.
ValueTextFunction textFromValueFor(ValueFormat format);

// A caption and a horizontal slider bound to one parameter of the tree. The attachment goes into
// the panel's list, which the panel destroys before its rows. Message thread.
class SliderRow : public juce::Component
{
public:
    SliderRow(juce::AudioProcessorValueTreeState& tree, SliderAttachmentList& attachments,
              const juce::String& parameterId, const juce::String& caption, bool hasTextBox, int labelWidth,
              ValueTextFunction textFromValue = {}, const juce::String& suffix = {}, double snap = 0.0);

    // An unbound row laid out like a bound one with a text box and a 53-pixel caption; its panel
    // sets the range, text and suffix itself.
    explicit SliderRow(const juce::String& caption);

    void resized() override;

    RowSlider slider;
    juce::Label label;
    int labelWidth;

private:
    void setUpWidgets(const juce::String& caption, bool hasTextBox);
};

// Gives the rows of one section the columns that their widest caption and their widest value
// text need in the rows' fonts, never less than the usual 53-pixel caption and 52-pixel value
// box, so that nothing is squeezed and the section's sliders still start and end together. The
// value texts are sampled along each slider's whole range. Lays the rows out again.
void fitRowColumns(const std::vector<SliderRow*>& rows);

// The common slider row: text box on, 53-pixel caption.
class SpanningSliderRow : public SliderRow
{
public:
    SpanningSliderRow(juce::AudioProcessorValueTreeState& tree, SliderAttachmentList& attachments,
                      const juce::String& parameterId, const juce::String& caption,
                      ValueTextFunction textFromValue = {}, const juce::String& suffix = {}, double snap = 0.0);
};

// A bound row with a text box and the 53-pixel caption, already shown in its panel, for the panels
// that keep their rows by pointer.
std::unique_ptr<SliderRow> addSliderRow(juce::Component& panel, juce::AudioProcessorValueTreeState& tree,
                                        SliderAttachmentList& attachments, const juce::String& parameterId,
                                        const juce::String& caption, double snap, const juce::String& suffix,
                                        ValueTextFunction textFromValue = {});
} // namespace tormeldrizzek

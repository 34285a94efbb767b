#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/ControlInterfaces.h"
#include "editor/GridRow.h"
#include "editor/SliderWidgets.h"

namespace tormeldrizzek
{
// Instrument-wide character: polyphony mode and the warm output filter (parameters), and the
// additive quality (not a parameter, so it goes through ModuleControls).
class CharacterPanel : public juce::Component, public juce::Slider::Listener
{
public:
    CharacterPanel(juce::AudioProcessorValueTreeState& tree, ModuleControls& controls);
    ~CharacterPanel() override;

    // Called after the user picked a quality; set by the editor.
    std::function<void()> onQualityChanged;

    // Shows the processor's quality again (after a preset load or a restored state) without
    // running the change handler, and re-reads the warm filter's text.
    void refresh();
    // The warm slider carries a choice index; this shows that choice's text beside it.
    // The room the longest warm filter setting takes in the value label's font.
    int warmTextWidth();
    void updateWarmValueLabel();

    // Follows the warm slider, whether the user or the parameter moved it.
    void sliderValueChanged(juce::Slider* slider) override;
    void resized() override;

private:
    void selectQuality(int partials);

    juce::AudioProcessorValueTreeState& tree;
    ModuleControls& controls;
    HeadingRow heading{ "Character", nullptr, 0 };
    ComboRow polyphonyRow{ "Polyphony" };
    std::unique_ptr<SliderRow> warmRow;
    juce::Label warmValueLabel{ {}, "Off" };
    ComboRow qualityRow{ "Quality" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> polyphonyAttachment;
    // Declared last: destroyed before the row whose slider it refers to.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CharacterPanel)
};
} // namespace tormeldrizzek

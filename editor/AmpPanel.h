#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include "editor/GridRow.h"
#include "editor/SliderWidgets.h"

namespace tormeldrizzek
{
// The amplitude envelope and the output gain: slider rows bound to their parameters, so
// automation, presets and the window stay in step without any call from the editor.
class AmpPanel : public juce::Component
{
public:
    explicit AmpPanel(juce::AudioProcessorValueTreeState& tree);
    ~AmpPanel() override;

    // Fixed positions on the 24-pixel grid, whatever the panel's size.
    void resized() override;

private:
    HeadingRow heading{ "Amp", nullptr, 0 };
    std::unique_ptr<SliderRow> attackRow, decayRow, sustainRow, releaseRow, gainRow;
    // Declared after the rows so that no attachment outlives its slider.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmpPanel)
};
} // namespace tormeldrizzek

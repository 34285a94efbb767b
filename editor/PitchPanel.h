#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include "editor/GridRow.h"
#include "editor/SliderWidgets.h"

namespace tormeldrizzek
{
// Transposition, the pitch envelope, drift, portamento and the bend ranges: slider rows bound to
// their parameters, with no logic of their own.
class PitchPanel : public juce::Component
{
public:
    explicit PitchPanel(juce::AudioProcessorValueTreeState& tree);
    ~PitchPanel() override;

    // Fixed positions on the 24-pixel grid; transposition sits on top although it is made later.
    void resized() override;

private:
    HeadingRow heading{ "Pitch", nullptr, 0 };
    std::unique_ptr<SliderRow> envAttackRow, envDecayRow, envSustainRow, envReleaseRow, envAmountRow, driftRow,
        portamentoRow, transposeRow, bendUpRow, bendDownRow;
    // Declared after the rows so that no attachment outlives its slider.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PitchPanel)
};
} // namespace tormeldrizzek

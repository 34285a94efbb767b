#include "editor/PitchPanel.h"

#include "editor/PercentText.h"

namespace tormeldrizzek
{
PitchPanel::PitchPanel(juce::AudioProcessorValueTreeState& tree)
{
    addAndMakeVisible(heading);

    auto makeRow = [&](const char* id, const char* caption, double snap, const char* suffix,
                       std::function<juce::String(double)> text) {
        auto row = std::make_unique<SliderRow>(tree, attachments, id, caption, true, 53, std::move(text), suffix, snap);
        addAndMakeVisible(*row);
        return row;
    };

    envAttackRow = makeRow("pitchEnvAttack", "Attack", 0.001, " s", {});
    envDecayRow = makeRow("pitchEnvDecay", "Decay", 0.001, " s", {});
    envSustainRow = makeRow("pitchEnvSustain", "Sustain", 0.0, "%", unitAsWholePercentText());
    envReleaseRow = makeRow("pitchEnvRelease", "Release", 0.001, " s", {});
    envAmountRow = makeRow("pitchEnvAmount", "Env Amt", 0.1, " c", textFromValueFor(ValueFormat::oneDecimal));
    driftRow = makeRow("drift", "Drift", 0.1, " c", {});
    portamentoRow = makeRow("portamento", "Portamento", 0.001, " s", {});
    // Whole cents and whole semitones: the engine rounds these anyway, so the slider says so.
    transposeRow = makeRow("transpose", "Transpose", 1.0, " c", {});
    bendUpRow = makeRow("bendUp", "Bend Up", 1.0, " st", {});
    bendDownRow = makeRow("bendDown", "Bend Down", 1.0, " st", {});
}

PitchPanel::~PitchPanel() = default;

void PitchPanel::resized()
{
    heading.setBounds(0, 0, 280, 24);
    int y = 24;
    for (auto* row : { transposeRow.get(), envAttackRow.get(), envDecayRow.get(), envSustainRow.get(),
                       envReleaseRow.get(), envAmountRow.get(), driftRow.get(), portamentoRow.get(),
                       bendUpRow.get(), bendDownRow.get() })
    {
        row->setBounds(0, y, 280, 24);
        y += 24;
    }
}
} // namespace tormeldrizzek

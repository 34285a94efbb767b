/*
 * Builds the pitch panel's rows, each made by addSliderRow against one parameter ID of the tree
 * and recorded in the shared attachments vector, then stacks them when resized. resized
 * dereferences every row pointer, so it depends on the constructor having created all ten rows
 * first.
 */
#include "editor/PitchPanel.h"

#include "editor/PercentText.h"

namespace tormeldrizzek
{
PitchPanel::PitchPanel(juce::AudioProcessorValueTreeState& tree)
{
    addAndMakeVisible(heading);

    envAttackRow = addSliderRow(*this, tree, attachments, "pitchEnvAttack", "Attack", 0.001, " s");
    envDecayRow = addSliderRow(*this, tree, attachments, "pitchEnvDecay", "Decay", 0.001, " s");
    // The sustain level is a 0..1 value shown as whole percent: 0.5 is multiplied by 100 and
    // rounded to the integer 50.
    envSustainRow =
        addSliderRow(*this, tree, attachments, "pitchEnvSustain", "Sustain", 0.0, "%", unitAsWholePercentText());
    envReleaseRow = addSliderRow(*this, tree, attachments, "pitchEnvRelease", "Release", 0.001, " s");
    // The envelope amount shows one decimal place in cents, which matches its 0.1 step; rows given
    // no text function keep addSliderRow's default text.
    envAmountRow = addSliderRow(*this, tree, attachments, "pitchEnvAmount", "Env Amt", 0.1, " c",
                                textFromValueFor(ValueFormat::oneDecimal));
    driftRow = addSliderRow(*this, tree, attachments, "drift", "Drift", 0.1, " c");
    portamentoRow = addSliderRow(*this, tree, attachments, "portamento", "Portamento", 0.001, " s");
    // Whole cents and whole semitones: the engine rounds these anyway, so the slider says so.
    transposeRow = addSliderRow(*this, tree, attachments, "transpose", "Transpose", 1.0, " c");
    bendUpRow = addSliderRow(*this, tree, attachments, "bendUp", "Bend Up", 1.0, " st");
    bendDownRow = addSliderRow(*this, tree, attachments, "bendDown", "Bend Down", 1.0, " st");
}

PitchPanel::~PitchPanel() = default;

void PitchPanel::resized()
{
    stackRows({ &heading, transposeRow.get(), envAttackRow.get(), envDecayRow.get(), envSustainRow.get(),
                envReleaseRow.get(), envAmountRow.get(), driftRow.get(), portamentoRow.get(), bendUpRow.get(),
                bendDownRow.get() },
              280);
}
} // namespace tormeldrizzek

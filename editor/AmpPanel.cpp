/*
 * Builds the Amp heading and five slider rows, each bound to its parameter by ID, and stacks them
 * down a 280-pixel column.
 */
#include "editor/AmpPanel.h"

#include "editor/PercentText.h"

namespace tormeldrizzek
{
AmpPanel::AmpPanel(juce::AudioProcessorValueTreeState& tree)
{
    addAndMakeVisible(heading);

    // Times land on whole milliseconds, the gain on tenths of a decibel.
    attackRow = addSliderRow(*this, tree, attachments, "attack", "Attack", 0.001, " s");
    decayRow = addSliderRow(*this, tree, attachments, "decay", "Decay", 0.001, " s");
    // Sustain has no snap step and shows as a whole percent.
    sustainRow = addSliderRow(*this, tree, attachments, "sustain", "Sustain", 0.0, "%", unitAsWholePercentText());
    releaseRow = addSliderRow(*this, tree, attachments, "release", "Release", 0.001, " s");
    gainRow = addSliderRow(*this, tree, attachments, "outputGain", "Gain", 0.1, " dB");
}

AmpPanel::~AmpPanel() = default;

void AmpPanel::resized()
{
    // The list's order is the top-to-bottom order on screen.
    stackRows({ &heading, attackRow.get(), decayRow.get(), sustainRow.get(), releaseRow.get(), gainRow.get() }, 280);
}
} // namespace tormeldrizzek

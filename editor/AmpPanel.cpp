#include "editor/AmpPanel.h"

#include "editor/PercentText.h"

namespace tormeldrizzek
{
AmpPanel::AmpPanel(juce::AudioProcessorValueTreeState& tree)
{
    addAndMakeVisible(heading);

    auto makeRow = [&](const char* id, const char* caption, double snap, const char* suffix,
                       std::function<juce::String(double)> text) {
        auto row = std::make_unique<SliderRow>(tree, attachments, id, caption, true, 53, std::move(text), suffix, snap);
        addAndMakeVisible(*row);
        return row;
    };

    // Times land on whole milliseconds, the gain on tenths of a decibel.
    attackRow = makeRow("attack", "Attack", 0.001, " s", {});
    decayRow = makeRow("decay", "Decay", 0.001, " s", {});
    sustainRow = makeRow("sustain", "Sustain", 0.0, "%", unitAsWholePercentText());
    releaseRow = makeRow("release", "Release", 0.001, " s", {});
    gainRow = makeRow("outputGain", "Gain", 0.1, " dB", {});
}

AmpPanel::~AmpPanel() = default;

void AmpPanel::resized()
{
    heading.setBounds(0, 0, 280, 24);
    int y = 24;
    for (auto* row : { attackRow.get(), decayRow.get(), sustainRow.get(), releaseRow.get(), gainRow.get() })
    {
        row->setBounds(0, y, 280, 24);
        y += 24;
    }
}
} // namespace tormeldrizzek

/*
 * Fills the waveform menu from the name table, shows the processor's waveform, and on a user's
 * pick sends that index to ModuleControls and then calls onWaveformChanged.
 */
#include "editor/ClassicModulePage.h"

namespace tormeldrizzek
{
namespace
{
// In the order of the Classic model's waveform indices; menu id = index + 1.
const char* const waveformNames[] = { "Sine",          "Warm",      "Triangle",      "Semisine",  "Sawtooth",
                                      "Square",        "Pulse 1/3", "Pulse 1/4",     "Pulse 1/5", "Golden",
                                      "Maj Min Stack", "Major",     "Neutral Stack", "Primes" };
// Taken from the table, so adding a name adds a menu item.
constexpr int numWaveforms = (int) std::size(waveformNames);
} // namespace

ClassicModulePage::ClassicModulePage(juce::AudioProcessorValueTreeState&, ModuleControls& c) : controls(c)
{
    auto& combo = waveformRow.combo;
    for (int i = 0; i < numWaveforms; ++i)
        combo.addItem(waveformNames[i], i + 1);
    // An out-of-range stored value is clamped: 20 shows "Primes" (id 14), -1 shows "Sine" (id 1).
    combo.setSelectedId(juce::jlimit(0, numWaveforms - 1, controls.getClassicWaveform()) + 1,
                        juce::dontSendNotification);

    combo.onChange = [this] {
        const int id = waveformRow.combo.getSelectedId();
        // Id 0 means no item is selected; the processor is then left as it is, though the handler
        // still runs.
        if (id > 0)
            controls.setClassicWaveform(id - 1);
        if (onWaveformChanged)
            onWaveformChanged();
    };

    addAndMakeVisible(waveformRow);
}

void ClassicModulePage::resized()
{
    // Page row 7, level with the first rows of the other additive models' pages.
    waveformRow.setBounds(0, 144, 280, 24);
}

void ClassicModulePage::refreshChoices()
{
    // Not sending a notification keeps onChange, and so setClassicWaveform, from running.
    waveformRow.combo.setSelectedId(juce::jlimit(0, numWaveforms - 1, controls.getClassicWaveform()) + 1,
                                    juce::dontSendNotification);
}
} // namespace tormeldrizzek

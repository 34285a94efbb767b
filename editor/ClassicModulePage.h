#pragma once
// The Classic model's page: the waveform menu. The waveform is no host parameter; it is read
// and set through ModuleControls.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "core/ControlInterfaces.h"
#include "editor/GridRow.h"
#include "editor/ModulePage.h"

namespace tormeldrizzek
{
class ClassicModulePage : public ModulePage
{
public:
    // The tree is unused: the page holds no parameter control.
    ClassicModulePage(juce::AudioProcessorValueTreeState& tree, ModuleControls& controls);

    void resized() override;
    // Selects the processor's waveform (limited to 0..13) without calling the change handler.
    void refreshChoices() override;

    // Called after the user picked a waveform; may be empty.
    std::function<void()> onWaveformChanged;

private:
    ModuleControls& controls;

public:
    ComboRow waveformRow{ "Waveform" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClassicModulePage)
};
} // namespace tormeldrizzek

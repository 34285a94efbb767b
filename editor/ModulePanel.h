#pragma once
// The oscillator section: a heading with the type menu and one page per oscillator type, of
// which only the current type's is visible. The type is no host parameter; it is read and set
// through ModuleControls, and the pages are never rebuilt, only shown and hidden.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

#include "core/ControlInterfaces.h"
#include "editor/GridRow.h"
#include "editor/ModulePage.h"

namespace tormeldrizzek
{
class ModulePanel : public juce::Component
{
public:
    ModulePanel(juce::AudioProcessorValueTreeState& tree, ModuleControls& controls, ResynthesisControls& resynthesis);

    // Shows the page of `type` (the Classic page for a type outside 0..5) and reports `type`
    // unchanged through onTypeChanged.
    void setModule(OscillatorType type);
    // Re-reads the type from the processor and lets every page refresh, hidden ones too.
    void refreshChoices();
    // The start folder of the Resynthesis page's audio chooser.
    void setInitialAudioDirectory(std::function<juce::File()> provider);
    // Called with each audio file that the Resynthesis page's chooser loaded.
    void setAudioFileLoadedHandler(std::function<void(const juce::File&)> handler);
    // `told` is called with each new sentence the Resynthesis page has for the message line (at
    // once with the notice it already shows; empty when a loaded file ends what the line said),
    // `withdrawn` with each notice that no longer holds.
    void setResynthesisNoticeHandlers(std::function<void(const juce::String&)> told,
                                      std::function<void(const juce::String&)> withdrawn);

    void resized() override;

    // May be empty; the window sets them after construction.
    std::function<void(OscillatorType)> onTypeChanged;
    std::function<void()> onWaveformChanged;

private:
    ModuleControls& controls;

public:
    WheelComboBox typeBox;
    HeadingRow heading;
    // Indexed by OscillatorType.
    std::array<std::unique_ptr<ModulePage>, numOscillatorTypes> pages;

private:
    juce::Rectangle<int> pageBounds() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModulePanel)
};
} // namespace tormeldrizzek

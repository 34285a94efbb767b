#pragma once
// The strip along the bottom of the window: four icon buttons at the left and the preset bar in
// the middle. It does no work of its own beyond advancing the accent colour; each button calls
// a callback that the window fills.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "core/ControlInterfaces.h"
#include "editor/PresetBar.h"

namespace tormeldrizzek
{
class StatusBar : public juce::Component
{
public:
    explicit StatusBar(PresetControls& controls);

    void resized() override;

    PresetBar presetBar;

    // Each may be empty; Palette advances the accent colour before calling onPalette.
    std::function<void()> onPalette;
    std::function<void()> onInfo;
    std::function<void()> onDataFolder;
    std::function<void()> onPanic;

    juce::DrawableButton paletteButton{ "Palette", juce::DrawableButton::ImageFitted };
    juce::DrawableButton infoButton{ "Info", juce::DrawableButton::ImageFitted };
    juce::DrawableButton dataFolderButton{ "Data folder", juce::DrawableButton::ImageFitted };
    juce::DrawableButton panicButton{ "Panic", juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StatusBar)
};
} // namespace tormeldrizzek

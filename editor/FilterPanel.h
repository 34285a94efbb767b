#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/ControlInterfaces.h"
#include "core/SpectrumTap.h"
#include "editor/GridRow.h"
#include "editor/SliderWidgets.h"
#include "editor/SpectrumDisplay.h"

namespace tormeldrizzek
{
// The filter section: the type menu and keytrack toggle in the heading, the filter envelope,
// resonance, one wide row that is the cutoff or (while keytracking) the keytrack steps, and the
// live spectrum. The type is not a parameter, so it goes through FilterControls; the rest is
// bound to parameters.
class FilterPanel : public juce::Component
{
public:
    // Menu order, top to bottom: bypass first, then the lowpasses, then the rest.
    static constexpr std::array<FilterType, 8> filterTypeDisplayOrder{ 1, 0, 3, 2, 4, 6, 7, 5 };

    // The menu text of a filter type; empty outside 0..7.
    static juce::String filterTypeText(FilterType type);

    FilterPanel(juce::AudioProcessorValueTreeState& tree, FilterControls& controls, const SpectrumTap& tap);
    ~FilterPanel() override;

    // Called after the user picked a filter type; set by the editor.
    std::function<void()> onTypeChanged;

    // Shows the processor's filter type again (after a preset load or a restored state) without
    // running the change handler, and re-applies the cutoff/keytrack row swap.
    void refresh();
    // The cutoff row shows while keytracking is off, the keytrack-steps row while it is on.
    void updateRowVisibility();

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    FilterControls& controls;
    WheelComboBox typeBox;
    HeadingRow heading;
    juce::DrawableButton keytrackButton{ "Keytrack", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> keytrackAttachment;
    SpectrumDisplay spectrum;
    std::unique_ptr<SliderRow> envAttackRow, envDecayRow, envSustainRow, envReleaseRow, envAmountRow, resonanceRow,
        cutoffRow, keytrackStepsRow;
    // Declared last: destroyed before the rows whose sliders the attachments refer to.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilterPanel)
};
} // namespace tormeldrizzek

#pragma once
// The page of a model without a page of its own, built from the model's catalogue entry, so that
// a new module control shows up in the editor without editor code. Every control on it is a host
// parameter bound through an attachment, so it has nothing to refresh.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include "core/ModuleCatalog.h"
#include "editor/ModulePage.h"

namespace tormeldrizzek
{
class GenericModulePage : public ModulePage
{
public:
    struct PlacedRow
    {
        int row = 1; // the control's editor row, 1-based
        std::unique_ptr<juce::Component> component;
    };

    GenericModulePage(juce::AudioProcessorValueTreeState& tree, const ModuleSpec& spec);

    // Each row at (0, (row - 1) * 24, 280, 24), whatever the page's size.
    void resized() override;

    const ModuleSpec& spec;
    // One per control, in the order of the model's catalogue entry.
    std::vector<PlacedRow> rows;
    // Declared after the rows so that they go first: an attachment refers to its control.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GenericModulePage)
};
} // namespace tormeldrizzek

#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include "core/ModuleCatalog.h"
#include "editor/GridRow.h"
#include "editor/SliderWidgets.h"

namespace tormeldrizzek
{
// The overtone-effect controls of the additive models in three sections. The rows come from the
// catalogue's overtone list and sit on the editor row each control names, so the catalogue alone
// decides what appears where, with which caption, format, suffix and snapping.
class AdditiveColumn : public juce::Component
{
public:
    explicit AdditiveColumn(juce::AudioProcessorValueTreeState& tree);
    ~AdditiveColumn() override;

    // Fixed positions on the 24-pixel grid, whatever the column's size.
    void resized() override;

    struct PlacedRow
    {
        const ControlSpec* spec; // in the catalogue, which outlives the editor
        std::unique_ptr<SliderRow> component;
    };

private:
    HeadingRow stretchHeading{ "Overtone Stretch", nullptr, 0 };
    HeadingRow conformHeading{ "Overtone Conform", nullptr, 0 };
    HeadingRow offsetHeading{ "Overtone Offset", nullptr, 0 };
    std::vector<PlacedRow> rows;
    // Declared last: destroyed before the rows whose sliders the attachments refer to.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AdditiveColumn)
};
} // namespace tormeldrizzek

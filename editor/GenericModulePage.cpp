/*
 * Builds one row per control of the module spec and keeps each with its 1-based editor row, which
 * resized turns into a position on the 24-pixel grid. A choice control becomes a caption and menu.
 * Any other kind becomes a slider row. Each row is bound to the parameter named by the control's
 * id.
 */
#include "editor/GenericModulePage.h"

#include "editor/GridRow.h"
#include "editor/SliderWidgets.h"

namespace tormeldrizzek
{
GenericModulePage::GenericModulePage(juce::AudioProcessorValueTreeState& tree, const ModuleSpec& s) : spec(s)
{
    for (std::size_t i = 0; i < spec.controlCount; ++i)
    {
        const ControlSpec& c = spec.controls[i];
        std::unique_ptr<juce::Component> component;

        if (c.kind == ControlKind::choice)
        {
            // Item ids start at 1 because a combo box reserves id 0 for no selection.
            auto row = std::make_unique<ComboRow>(juce::String(c.shortLabel));
            // A missing choice parameter leaves the menu empty; the attachment then selects nothing.
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter(c.id)))
                for (int k = 0; k < choice->choices.size(); ++k)
                    row->combo.addItem(choice->choices[k], k + 1);
            comboAttachments.push_back(
                std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(tree, c.id, row->combo));
            component = std::move(row);
        }
        else
        {
            // Any kind other than choice becomes a slider row, formatted by the control's value
            // format, unit suffix and snap.
            component = std::make_unique<SliderRow>(
                tree, sliderAttachments, juce::String(c.id), juce::String(c.shortLabel), true, 53,
                textFromValueFor(c.valueFormat), juce::String(c.unitSuffix), c.snap);
        }

        addAndMakeVisible(*component);
        rows.push_back({ (int) c.editorRow, std::move(component) });
    }
}

void GenericModulePage::resized()
{
    // Example: editor row 3 lands at y = 48. Two controls given the same row share one place and
    // overlap.
    for (auto& placed : rows)
        placed.component->setBounds(0, (placed.row - 1) * 24, 280, 24);
}
} // namespace tormeldrizzek

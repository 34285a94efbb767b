/*
 * Builds one slider row for each overtone control the catalogue lists, keeps each row beside its
 * spec, and places the rows and three headings at fixed positions on a 280-pixel column.
 */
#include "editor/AdditiveColumn.h"

namespace tormeldrizzek
{
namespace
{
constexpr int rowHeight = 24;
constexpr int columnWidth = 280;

// Editor rows are 1-based.
int rowTop(int editorRow)
{
    // Row 1 starts at 0, row 9 at 192 and row 18 at 408 pixels.
    return (editorRow - 1) * rowHeight;
}
} // namespace

AdditiveColumn::AdditiveColumn(juce::AudioProcessorValueTreeState& tree)
{
    addAndMakeVisible(stretchHeading);
    addAndMakeVisible(conformHeading);
    addAndMakeVisible(offsetHeading);

    // Every overtone control is a slider, whatever its kind says.
    for (const auto& control : additiveFxControls())
    {
        auto row = addSliderRow(*this, tree, attachments, control.id, control.shortLabel, control.snap,
                                control.unitSuffix, textFromValueFor(control.valueFormat));
        // The spec pointer is kept so that resized can read the control's editorRow.
        rows.push_back({ &control, std::move(row) });
    }
}

AdditiveColumn::~AdditiveColumn() = default;

void AdditiveColumn::resized()
{
    stretchHeading.setBounds(0, rowTop(1), columnWidth, rowHeight);
    for (auto& placed : rows)
        placed.component->setBounds(0, rowTop(placed.spec->editorRow), columnWidth, rowHeight);
    // The headings take rows 9 and 18 whatever the catalogue places there.
    conformHeading.setBounds(0, rowTop(9), columnWidth, rowHeight);
    offsetHeading.setBounds(0, rowTop(18), columnWidth, rowHeight);
}
} // namespace tormeldrizzek

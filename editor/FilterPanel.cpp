#include "editor/FilterPanel.h"

#include <IconData.h>

#include "editor/PercentText.h"
#include "editor/PluginLookAndFeel.h"

namespace tormeldrizzek
{
juce::String FilterPanel::filterTypeText(FilterType type)
{
    static const char* const texts[filterTypeCount] = {
        "3-pole Diode LPF", "Bypass", "4-Pole BPF", "4-pole Ladder LPF", "2-pole HPF", "Formant", "Notch", "Comb"
    };
    return type >= 0 && type < filterTypeCount ? juce::String(texts[type]) : juce::String();
}

FilterPanel::FilterPanel(juce::AudioProcessorValueTreeState& tree, FilterControls& filterControls,
                         const SpectrumTap& tap)
    : controls(filterControls),
      heading("Filter", &typeBox, 120),
      spectrum(tap)
{
    addAndMakeVisible(heading);
    addAndMakeVisible(spectrum);

    const auto asInteger = textFromValueFor(ValueFormat::integer);
    envAttackRow = addSliderRow(*this, tree, attachments, "filterEnvAttack", "Attack", 0.001, " s");
    envDecayRow = addSliderRow(*this, tree, attachments, "filterEnvDecay", "Decay", 0.001, " s");
    envSustainRow =
        addSliderRow(*this, tree, attachments, "filterEnvSustain", "Sustain", 0.0, "%", unitAsWholePercentText());
    envReleaseRow = addSliderRow(*this, tree, attachments, "filterEnvRelease", "Release", 0.001, " s");
    envAmountRow = addSliderRow(*this, tree, attachments, "filterEnvAmount", "Env Amt", 0.1, " c",
                                textFromValueFor(ValueFormat::oneDecimal));
    resonanceRow = addSliderRow(*this, tree, attachments, "resonance", "Resonance", 0.0, "%", asInteger);

    // The cutoff's fine 0.35 Hz step keeps the low end playable; its text still reads whole hertz.
    cutoffRow = std::make_unique<SpanningSliderRow>(tree, attachments, "cutoff", "Cutoff", asInteger, " Hz", 0.35);
    addAndMakeVisible(*cutoffRow);
    // Shares the cutoff's place and caption; the keytrack rule decides which of the two shows.
    keytrackStepsRow =
        std::make_unique<SpanningSliderRow>(tree, attachments, "filterKeytrackSteps", "Cutoff", asInteger, " st", 1.0);
    addChildComponent(*keytrackStepsRow);

    for (auto type : filterTypeDisplayOrder)
        typeBox.addItem(filterTypeText(type), type + 1);
    typeBox.setSelectedId(controls.getFilterType() + 1, juce::dontSendNotification);

    typeBox.onChange = [this] {
        const int type = typeBox.getSelectedId() - 1;
        if (type >= 0 && type < filterTypeCount)
            controls.setFilterType(type);
        if (onTypeChanged)
            onTypeChanged();
    };

    auto offImage = parseIcon(IconData::piano_off_svg, IconData::piano_off_svgSize);
    auto onImage = parseIcon(IconData::piano_svg, IconData::piano_svgSize);
    keytrackButton.setImages(offImage.get(), nullptr, nullptr, nullptr, onImage.get());
    keytrackButton.setColour(juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    keytrackButton.setClickingTogglesState(true);
    // The framework's default indent would shrink the icon to about 12 pixels in its 18 by 20 box.
    keytrackButton.setEdgeIndent(0);
    // Runs on every state change (click, attachment, hover, press); the rule is idempotent.
    keytrackButton.onStateChange = [this] { updateRowVisibility(); };

    keytrackAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, "filterKeytrack", keytrackButton);
    addAndMakeVisible(keytrackButton);
    // The toggle sits in the heading row left of the menu: Tab reaches it first, as it reads.
    keytrackButton.setExplicitFocusOrder(1);
    heading.setExplicitFocusOrder(2);

    updateRowVisibility();
}

FilterPanel::~FilterPanel() = default;

void FilterPanel::refresh()
{
    typeBox.setSelectedId(controls.getFilterType() + 1, juce::dontSendNotification);
    updateRowVisibility();
}

void FilterPanel::updateRowVisibility()
{
    const bool keytracking = keytrackButton.getToggleState();
    cutoffRow->setVisible(!keytracking);
    keytrackStepsRow->setVisible(keytracking);
}

void FilterPanel::paint(juce::Graphics& g)
{
    // An accent tile under the icon, matching the heading's title tag.
    g.setColour(accentColour());
    g.fillRect(keytrackButton.getBounds());
}

void FilterPanel::resized()
{
    heading.setBounds(0, 0, 568, 24);
    const auto tag = heading.tagBounds;
    keytrackButton.setBounds(heading.getX() + tag.getX() + tag.getWidth() + 4,
                             heading.getY() + (heading.getHeight() - 20) / 2, 18, 20);

    envAttackRow->setBounds(0, 24, 280, 24);
    envDecayRow->setBounds(0, 48, 280, 24);
    envSustainRow->setBounds(0, 72, 280, 24);
    envReleaseRow->setBounds(0, 96, 280, 24);
    envAmountRow->setBounds(0, 120, 280, 24);
    resonanceRow->setBounds(288, 120, 280, 24);
    cutoffRow->setBounds(0, 144, 568, 24);
    keytrackStepsRow->setBounds(0, 144, 568, 24);
    spectrum.setBounds(288, 24, 280, 96);
}
} // namespace tormeldrizzek

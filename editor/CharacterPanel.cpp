#include "editor/CharacterPanel.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
const char* const qualityTexts[] = { "Low (64)", "Medium (128)", "High (256)", "Insane (512)" };
constexpr int qualityCount = (int) std::size(ModuleControls::qualityLevels);
static_assert(qualityCount == (int) std::size(qualityTexts));

// Any stored quality that is not one of the lower three shows as the highest.
constexpr int controlsRight = 276;
constexpr int minimumWarmTextWidth = 27;
// Between the warm row's right edge and its text (the row insets its slider 4 more pixels).
constexpr int warmTextGap = 4;

int qualityItemIdFor(int partials)
{
    if (partials <= ModuleControls::qualityLevels[0])
        return 1;
    for (int i = 1; i < qualityCount - 1; ++i)
        if (partials == ModuleControls::qualityLevels[i])
            return i + 1;
    return qualityCount;
}
} // namespace

CharacterPanel::CharacterPanel(juce::AudioProcessorValueTreeState& parameterTree, ModuleControls& moduleControls)
    : tree(parameterTree),
      controls(moduleControls)
{
    addAndMakeVisible(heading);
    addAndMakeVisible(polyphonyRow);

    if (auto* mono = dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter("mono")))
        polyphonyRow.combo.addItemList(mono->choices, 1);
    polyphonyAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(tree, "mono", polyphonyRow.combo);

    // No text box: the setting reads better as the choice's own text, shown by warmValueLabel.
    warmRow = std::make_unique<SliderRow>(tree, attachments, "warmFilter", "Warm Filter", false, 53, nullptr,
                                          juce::String(), 0.0);
    addAndMakeVisible(*warmRow);
    warmRow->slider.setColour(juce::Slider::backgroundColourId, juce::Colour(0xff1e1e1e));
    warmRow->slider.addListener(this);

    warmValueLabel.setJustificationType(juce::Justification::centredRight);
    warmValueLabel.setBorderSize(juce::BorderSize<int>(0));
    addAndMakeVisible(warmValueLabel);
    updateWarmValueLabel();

    addAndMakeVisible(qualityRow);
    for (int i = 0; i < qualityCount; ++i)
        qualityRow.combo.addItem(qualityTexts[i], i + 1);
    selectQuality(controls.getQuality());

    qualityRow.combo.onChange = [this] {
        const int id = qualityRow.combo.getSelectedId();
        if (id > 0 && id <= qualityCount)
            controls.setQuality(ModuleControls::qualityLevels[id - 1]);
        if (onQualityChanged)
            onQualityChanged();
    };
}

CharacterPanel::~CharacterPanel()
{
    warmRow->slider.removeListener(this);
}

void CharacterPanel::refresh()
{
    updateWarmValueLabel();
    selectQuality(controls.getQuality());
}

void CharacterPanel::selectQuality(int partials)
{
    qualityRow.combo.setSelectedId(qualityItemIdFor(partials), juce::dontSendNotification);
}

void CharacterPanel::updateWarmValueLabel()
{
    auto* warm = dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter("warmFilter"));
    if (warm == nullptr || warm->choices.isEmpty())
        return;

    const int last = warm->choices.size() - 1;
    // nearbyint in the default rounding mode sends halves to even, as every whole-number read of
    // a float parameter does.
    const int index = juce::jlimit(0, last, (int) std::nearbyint(warmRow->slider.getValue()));
    warmValueLabel.setText(warm->choices[index], juce::dontSendNotification);
}

int CharacterPanel::warmTextWidth()
{
    auto* warm = dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter("warmFilter"));
    if (warm == nullptr)
        return 0;
    auto& lookAndFeel = warmValueLabel.getLookAndFeel();
    const auto font = lookAndFeel.getLabelFont(warmValueLabel);
    float widest = 0.0f;
    for (const auto& choice : warm->choices)
        widest = std::max(widest, juce::GlyphArrangement::getStringWidth(font, choice));
    return static_cast<int>(std::ceil(widest)) + lookAndFeel.getLabelBorderSize(warmValueLabel).getLeftAndRight();
}

void CharacterPanel::sliderValueChanged(juce::Slider* slider)
{
    if (slider == &warmRow->slider)
        updateWarmValueLabel();
}

void CharacterPanel::resized()
{
    heading.setBounds(0, 0, 280, 24);
    polyphonyRow.setBounds(0, 24, 280, 24);
    qualityRow.setBounds(0, 48, 280, 24);
    // The setting's text ends where the rows' controls end; its longest ("12 kHz") takes the
    // room it needs from the slider rather than being squeezed into 27 pixels.
    const int valueWidth = std::max(minimumWarmTextWidth, warmTextWidth());
    const int valueX = controlsRight - valueWidth;
    warmRow->setBounds(0, 72, valueX - warmTextGap, 24);
    warmValueLabel.setBounds(valueX, 72, valueWidth, 24);
}
} // namespace tormeldrizzek

#include "editor/TuningPanel.h"

#include <IconData.h>

#include <algorithm>

#include "editor/GuiFonts.h"
#include "editor/MiddleShortening.h"
#include "editor/PluginLookAndFeel.h"

namespace tormeldrizzek
{
namespace
{
constexpr int messageWidth = 272;
constexpr int messageHeight = 22;
// Menu id = source + 1; the twelve-equal source (id 1) has no item, so the menu shows no text.
constexpr int scalaItemId = (int) TuningSource::scala + 1;
constexpr int mtsEspItemId = (int) TuningSource::mtsEsp + 1;
} // namespace

TuningPanel::TuningPanel(TuningControls& tuningControls)
    : controls(tuningControls),
      heading("Tuning", &sourceBox, 120),
      buttonRow({ &loadSclButton, &loadKbmButton, &resetButton })
{
    loadSclButton.onClick = [this] {
        if (onLoadScl)
            onLoadScl();
    };
    loadKbmButton.onClick = [this] {
        if (onLoadKbm)
            onLoadKbm();
    };
    resetButton.onClick = [this] {
        controls.resetTuning();
        messageLabel.setText({}, juce::dontSendNotification);
        refreshStatus();
    };

    addAndMakeVisible(heading);
    sourceBox.addItem("Scala Files", scalaItemId);
    sourceBox.addItem("MTS-ESP", mtsEspItemId);
    sourceBox.setSelectedId((int) controls.getTuningSource() + 1, juce::dontSendNotification);

    sourceBox.onChange = [this] {
        const int source = sourceBox.getSelectedId() - 1;
        if (source >= 0 && source <= (int) TuningSource::mtsEsp)
            controls.setTuningSource((TuningSource) source);
        updateButtonVisibility();
        messageLabel.setText({}, juce::dontSendNotification);
        refreshStatus();
    };

    auto unlockedImage = parseIcon(IconData::lockopen_svg, IconData::lockopen_svgSize);
    auto lockedImage = parseIcon(IconData::lockclosed_svg, IconData::lockclosed_svgSize);
    lockButton.setImages(unlockedImage.get(), nullptr, nullptr, nullptr, lockedImage.get());
    lockButton.setColour(juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    lockButton.setClickingTogglesState(true);
    // The framework's default indent would shrink the icon to about 12 pixels in its 18 by 20 box.
    lockButton.setEdgeIndent(0);
    lockButton.setToggleState(controls.isTuningLocked(), juce::dontSendNotification);
    // Hover and press changes land here too; they only repeat the same value.
    lockButton.onStateChange = [this] { controls.setTuningLocked(lockButton.getToggleState()); };

    addAndMakeVisible(lockButton);
    // The padlock sits in the heading row left of the menu: Tab reaches it first, as it reads.
    lockButton.setExplicitFocusOrder(1);
    heading.setExplicitFocusOrder(2);
    addAndMakeVisible(buttonRow);
    addAndMakeVisible(statusRow);

    messageLabel.setJustificationType(juce::Justification::centredLeft);
    messageLabel.setFont(juce::Font(juce::LookAndFeel::getDefaultLookAndFeel().withDefaultMetrics(
        juce::FontOptions(guiFonts::oxanium()).withHeight(10.0f))));
    messageLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    messageLabel.setBorderSize(juce::BorderSize<int>(0));
    // A long message wraps onto its second line at full size instead of being squeezed onto one.
    messageLabel.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(messageLabel);

    updateButtonVisibility();
    refreshStatus();
}

TuningPanel::~TuningPanel() = default;

void TuningPanel::refresh()
{
    sourceBox.setSelectedId((int) controls.getTuningSource() + 1, juce::dontSendNotification);
    updateButtonVisibility();
    refreshStatus();
}

void TuningPanel::refreshStatus()
{
    statusRow.label.setText(controls.getTuningStatusText(), juce::dontSendNotification);
}

void TuningPanel::reportError(const juce::String& text)
{
    // The label shows as many lines as its height holds, squeezing what does not fit.
    const auto font = messageLabel.getFont();
    const int lines = std::max(1, static_cast<int>(static_cast<float>(messageHeight) / font.getHeight()));
    messageLabel.setText(shortenedToFit(text, font, static_cast<float>(messageWidth), lines),
                         juce::dontSendNotification);
}

void TuningPanel::applyButtonVisibility()
{
    const auto source = controls.getTuningSource();
    const bool canLoad = source != TuningSource::mtsEsp;
    buttonRow.setVisible(canLoad);
    loadSclButton.setVisible(canLoad);
    loadKbmButton.setVisible(canLoad);
    resetButton.setVisible(source == TuningSource::scala);
}

void TuningPanel::updateButtonVisibility()
{
    applyButtonVisibility();
    resized();
}

void TuningPanel::paint(juce::Graphics& g)
{
    // An accent tile under the padlock, matching the heading's title tag.
    g.setColour(accentColour());
    g.fillRect(lockButton.getBounds());
}

void TuningPanel::resized()
{
    heading.setBounds(0, 0, 280, 24);
    lockButton.setBounds(138, 2, 18, 20);
    buttonRow.setBounds(0, 24, 280, 24);
    // Without the button row (MTS-ESP) the status and message lines move up one row.
    const int statusY = buttonRow.isVisible() ? 48 : 24;
    statusRow.setBounds(0, statusY, 280, 24);
    // Two lines of a long message need 20 pixels; starting 2 pixels into the status row's margin
    // keeps them clear of the section outline along the panel's bottom edge.
    messageLabel.setBounds(4, statusY + 22, messageWidth, messageHeight);
}
} // namespace tormeldrizzek

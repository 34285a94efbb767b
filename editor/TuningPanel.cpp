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
// The width of the status and message lines: the panel's less 4 pixels on each side.
constexpr int messageWidth = 272;
constexpr int messageHeight = 22;
constexpr int panelHeight = 96;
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
    // A scale's description may be megabytes long (it is one line of the file): the label is
    // given only what one line shows, and the work is done again only when the text changes.
    auto status = controls.getTuningStatusText();
    if (status == lastStatusText)
        return;
    lastStatusText = std::move(status);
    const auto font = getLookAndFeel().getLabelFont(statusRow.label);
    statusRow.label.setText(shortenedToOneLine(lastStatusText, font, static_cast<float>(messageWidth)),
                            juce::dontSendNotification);
}

void TuningPanel::lookAndFeelChanged()
{
    // The status line was shortened for the font it had.
    lastStatusText.clear();
    refreshStatus();
}

void TuningPanel::reportError(const juce::String& text)
{
    // The name in a message that does not fit the lines below the status loses its middle; the
    // sentence never loses anything, and wraps onto further lines where the panel has them.
    const auto font = messageLabel.getFont();
    const int lines = std::max(1, static_cast<int>(static_cast<float>(messageRoom()) / font.getHeight()));
    messageLabel.setText(shortenedToFit(text, font, static_cast<float>(messageWidth), lines),
                         juce::dontSendNotification);
    resized();
}

int TuningPanel::messageTop() const
{
    // Without the button row (MTS-ESP) the status and message lines move up one row.
    return (buttonRow.isVisible() ? 48 : 24) + 22;
}

int TuningPanel::messageRoom() const
{
    // Down to 3 pixels above the section outline along the panel's bottom edge.
    return std::max(messageHeight, panelHeight - 4 - messageTop());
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
    // keeps them clear of the section outline along the panel's bottom edge. A message of more
    // lines takes the room below where there is some (under MTS-ESP).
    const auto font = messageLabel.getFont();
    const int needed =
        juce::roundToInt(static_cast<float>(linesNeeded(messageLabel.getText(), font, static_cast<float>(messageWidth)))
                         * font.getHeight());
    messageLabel.setBounds(4, messageTop(), messageWidth, std::clamp(needed, messageHeight, messageRoom()));
}
} // namespace tormeldrizzek

#include "editor/DropOverlay.h"

#include "editor/GuiFonts.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/ReadableColour.h"

namespace tormeldrizzek
{
namespace
{
constexpr int cardWidth = 460;
constexpr int cardHeight = 172;
constexpr int padding = 18;
constexpr int typesColumn = 190;
constexpr int meaningColumn = 114;
const juce::Colour cardColour(0xFF1E1E1E);
} // namespace

const DropOverlay::LegendRow DropOverlay::legendRows[3] = {
    { ".scl", "Scala scale", "Tuning" },
    { ".kbm", "Keyboard mapping", "Tuning" },
    { ".wav .aif .aiff .flac .ogg .mp3", "Audio", "Resynthesis" },
};

DropOverlay::DropOverlay()
{
    setInterceptsMouseClicks(false, false);
    setAccessible(false);
}

void DropOverlay::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.fillAll(juce::Colours::black.withAlpha(0.7f));

    const juce::Rectangle<int> card(bounds.getX() + (bounds.getWidth() - cardWidth) / 2,
                                    bounds.getY() + (bounds.getHeight() - cardHeight) / 2, cardWidth, cardHeight);
    g.setColour(cardColour);
    g.fillRect(card);
    // Most accents are too dark to read on the dark card: what the card draws in the accent is
    // lightened just enough to read against it.
    const auto ink = readableOn(accentColour(), cardColour);
    g.setColour(ink);
    g.drawRect(card, 1);

    auto area = card.reduced(padding);
    const auto rowFont = juce::Font(withDefaultMetrics(juce::FontOptions(guiFonts::oxanium()).withHeight(10.0f)));

    g.setColour(juce::Colours::white);
    g.setFont(jostFont(22.0f));
    g.drawText("DROP FILES", area.removeFromTop(24), juce::Justification::centredLeft, false);

    // The separators are the accent at half strength, lightened until they read as well.
    const auto separatorInk = readableOn(cardColour.overlaidWith(accentColour().withAlpha(0.5f)), cardColour);
    const auto separator = [&g, &area, separatorInk]
    {
        g.setColour(separatorInk);
        g.fillRect(area.removeFromTop(1));
    };

    area.removeFromTop(8);
    separator();
    area.removeFromTop(10);

    for (const auto& row : legendRows)
    {
        auto line = area.removeFromTop(18);
        g.setFont(rowFont);
        g.setColour(juce::Colours::white);
        g.drawText(row.fileTypes, line.removeFromLeft(typesColumn), juce::Justification::centredLeft, false);
        g.setColour(juce::Colours::white.withAlpha(0.7f));
        g.drawText(row.meaning, line.removeFromLeft(meaningColumn), juce::Justification::centredLeft, false);
        g.setColour(ink);
        g.setFont(jostFont(12.0f));
        g.drawText(juce::String(row.destination).toUpperCase(), line, juce::Justification::centredRight, false);
    }

    area.removeFromTop(10);
    separator();
    area.removeFromTop(10);

    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.setFont(rowFont);
    g.drawFittedText("One .scl and one .kbm can be dropped together. One audio file at a time.",
                     area.removeFromTop(18), juce::Justification::topLeft, 2);
}
} // namespace tormeldrizzek

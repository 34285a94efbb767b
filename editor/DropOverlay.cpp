#include "editor/DropOverlay.h"

#include "editor/GuiFonts.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/ReadableColour.h"

#include <algorithm>

namespace tormeldrizzek
{
namespace
{
constexpr int cardWidth = 460;
// The card's height with one line per legend row; a row whose file types need two lines adds
// one more line of text.
constexpr int oneLineCardHeight = 172;
constexpr int legendRowHeight = 18;
constexpr int extraLineHeight = 12;
constexpr int padding = 18;
constexpr int typesColumn = 190;
constexpr int meaningColumn = 114;
const juce::Colour cardColour(0xFF1E1E1E);

// The file types broken at spaces into lines that each fit the column at full size.
juce::StringArray typeLines(const juce::Font& font, const char* fileTypes)
{
    juce::StringArray lines;
    for (const auto& type : juce::StringArray::fromTokens(fileTypes, " ", ""))
    {
        const auto longer = lines.isEmpty() ? type : lines[lines.size() - 1] + " " + type;
        if (!lines.isEmpty() && juce::GlyphArrangement::getStringWidth(font, longer) <= static_cast<float>(typesColumn))
            lines.set(lines.size() - 1, longer);
        else
            lines.add(type);
    }
    return lines;
}

int rowHeightFor(int lines)
{
    return legendRowHeight + (std::max(lines, 1) - 1) * extraLineHeight;
}

int legendHeight(const juce::Font& font)
{
    int height = 0;
    for (const auto& row : DropOverlay::legendRows)
        height += rowHeightFor(typeLines(font, row.fileTypes).size());
    return height;
}
} // namespace

const DropOverlay::LegendRow DropOverlay::legendRows[3] = {
    { ".scl", "Scala scale", "Tuning" },
    { ".kbm", "Keyboard mapping", "Tuning" },
    { ".wav .aiff .aif .aifc .flac .ogg .opus .mp3 .au .w64 .caf", "Audio", "Resynthesis" },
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

    const auto rowFont = juce::Font(withDefaultMetrics(juce::FontOptions(guiFonts::oxanium()).withHeight(10.0f)));
    const int cardHeight = oneLineCardHeight - 3 * legendRowHeight + legendHeight(rowFont);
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

    g.setColour(juce::Colours::white);
    g.setFont(jostFont(22.0f));
    g.drawText("DROP FILES", area.removeFromTop(24), juce::Justification::centredLeft, false);

    // The separators are the accent at half strength, lightened until they read as well.
    const auto separatorInk = readableOn(cardColour.overlaidWith(accentColour().withAlpha(0.5f)), cardColour);
    const auto separator = [&g, &area, separatorInk] {
        g.setColour(separatorInk);
        g.fillRect(area.removeFromTop(1));
    };

    area.removeFromTop(8);
    separator();
    area.removeFromTop(10);

    for (const auto& row : legendRows)
    {
        const auto lines = typeLines(rowFont, row.fileTypes);
        auto line = area.removeFromTop(rowHeightFor(lines.size()));
        g.setFont(rowFont);
        g.setColour(juce::Colours::white);
        // Never squeezed or cut: a list too long for the column goes on over more lines.
        auto types = line.removeFromLeft(typesColumn);
        if (lines.size() > 1)
            types = types.withSizeKeepingCentre(types.getWidth(), lines.size() * extraLineHeight);
        for (const auto& text : lines)
            g.drawText(text, lines.size() > 1 ? types.removeFromTop(extraLineHeight) : types,
                       juce::Justification::centredLeft, false);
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
    g.drawFittedText("One .scl and one .kbm can be dropped together. One audio file at a time.", area.removeFromTop(18),
                     juce::Justification::topLeft, 2);
}
} // namespace tormeldrizzek

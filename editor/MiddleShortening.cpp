#include "editor/MiddleShortening.h"

#include <algorithm>

namespace tormeldrizzek
{
namespace
{
const juce::String cut("...");
// What always stays of a shortened name: its first characters and its last ones (which hold the
// extension and a few letters before it).
constexpr int keptAtStart = 6;
constexpr int keptAtEnd = 8;

bool fits(const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    // Every word must fit a line (a longer one could only be broken or squeezed), and the
    // words wrapped at spaces must take no more than the lines there are.
    const auto words = juce::StringArray::fromTokens(text, " ", "");
    for (const auto& word : words)
        if (juce::GlyphArrangement::getStringWidth(font, word) > width)
            return false;
    juce::AttributedString attributed(text);
    attributed.setFont(font);
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(attributed, width);
    return layout.getNumLines() <= maxLines;
}
} // namespace

juce::String shortenedToFit(const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    if (text.isEmpty() || fits(text, font, width, maxLines))
        return text;
    auto words = juce::StringArray::fromTokens(text, " ", "");
    int longest = 0;
    for (int i = 1; i < words.size(); ++i)
        if (words[i].length() > words[longest].length())
            longest = i;
    const auto name = words[longest];
    // Cut characters from the middle, one at a time from alternate sides, until the message fits.
    int start = name.length() / 2;
    int end = start;
    while (start > keptAtStart || name.length() - end > keptAtEnd)
    {
        if ((end - start) % 2 == 0 && start > keptAtStart)
            --start;
        else if (name.length() - end > keptAtEnd)
            ++end;
        else
            --start;
        words.set(longest, name.substring(0, start) + cut + name.substring(end));
        const auto shortened = words.joinIntoString(" ");
        if (fits(shortened, font, width, maxLines))
            return shortened;
    }
    return words.joinIntoString(" ");
}
} // namespace tormeldrizzek

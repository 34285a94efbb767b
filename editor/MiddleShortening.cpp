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
// The longest extension read as one: ".wav", ".flac", ".aifc", ".xml".
constexpr int longestExtension = 5;

bool isWordEnd(const juce::String& text, int i)
{
    if (i >= text.length())
        return true;
    const auto c = text[i];
    // A sentence's own full stop, comma or colon may follow a name.
    return c == ' '
           || ((c == '.' || c == ',' || c == ':' || c == ';') && (i + 1 >= text.length() || text[i + 1] == ' '));
}

// The end of the first file extension (".wav" followed by the end of a word) at or after `from`;
// -1 when there is none.
int extensionEnd(const juce::String& text, int from)
{
    for (int dot = text.indexOfChar(from, '.'); dot >= 0; dot = text.indexOfChar(dot + 1, '.'))
    {
        if (dot == 0 || text[dot - 1] == ' ' || text[dot - 1] == '/')
            continue;
        int i = dot + 1;
        while (i < text.length() && juce::CharacterFunctions::isLetterOrDigit(text[i]) && i - dot <= longestExtension)
            ++i;
        if (i > dot + 1 && i - dot <= longestExtension && isWordEnd(text, i))
            return i;
    }
    return -1;
}

int wordEnd(const juce::String& text, int from)
{
    int i = from;
    while (!isWordEnd(text, i))
        ++i;
    return i;
}

int lineCount(const juce::String& text, const juce::Font& font, float width)
{
    juce::AttributedString attributed(text);
    attributed.setFont(font);
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(attributed, width);
    return layout.getNumLines();
}

bool fits(const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    // Every word must fit a line (a longer one could only be broken or squeezed), and the
    // words wrapped at spaces must take no more than the lines there are.
    const auto words = juce::StringArray::fromTokens(text, " ", "");
    for (const auto& word : words)
        if (juce::GlyphArrangement::getStringWidth(font, word) > width)
            return false;
    return lineCount(text, font, width) <= maxLines;
}

// `text` with the characters of `span` cut from its middle, the fewest that make it fit; the
// whole span's middle when nothing less does. Found by halving: a name of thousands of characters
// takes a dozen layouts, not thousands.
juce::String shortenedSpanToFit(const juce::String& text, juce::Range<int> span, const juce::Font& font, float width,
                                int maxLines)
{
    const auto head = text.substring(0, span.getStart());
    const auto name = text.substring(span.getStart(), span.getEnd());
    const auto tail = text.substring(span.getEnd());
    const auto withCut = [&](int removed) {
        const int remaining = name.length() - removed;
        const int kept = std::max(keptAtEnd, remaining - remaining / 2);
        return head + name.substring(0, remaining - kept) + cut + name.substring(name.length() - kept) + tail;
    };
    const int mostRemoved = name.length() - keptAtStart - keptAtEnd;
    if (mostRemoved <= 0)
        return text;
    int low = 1;
    int high = mostRemoved;
    if (!fits(withCut(high), font, width, maxLines))
        return withCut(high);
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (fits(withCut(middle), font, width, maxLines))
            high = middle;
        else
            low = middle + 1;
    }
    return withCut(low);
}
} // namespace

juce::Range<int> nameInMessage(const juce::String& text)
{
    // A path: from its first slash to the extension of its last part, or that part's end.
    for (int slash = text.indexOfChar('/'); slash >= 0; slash = text.indexOfChar(slash + 1, '/'))
        if (slash == 0 || text[slash - 1] == ' ')
        {
            const int lastSlash = text.lastIndexOfChar('/');
            const int end = extensionEnd(text, lastSlash + 1);
            return { slash, end >= 0 ? end : wordEnd(text, lastSlash + 1) };
        }

    // A file name at the start: everything up to its extension, spaces included, as long as no
    // sentence's comma or colon comes first.
    const int end = extensionEnd(text, 0);
    if (end > 0)
    {
        const auto before = text.substring(0, end);
        if (!before.contains(", ") && !before.contains(": "))
            return { 0, end };
    }

    juce::Range<int> longest;
    for (int start = 0; start < text.length();)
    {
        while (start < text.length() && text[start] == ' ')
            ++start;
        int stop = start;
        while (stop < text.length() && text[stop] != ' ')
            ++stop;
        if (stop - start > longest.getLength())
            longest = { start, stop };
        start = stop;
    }
    return longest;
}

int linesNeeded(const juce::String& text, const juce::Font& font, float width)
{
    return text.isEmpty() ? 0 : lineCount(text, font, width);
}

juce::String shortenedToFit(const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    if (text.isEmpty() || fits(text, font, width, maxLines))
        return text;
    return shortenedSpanToFit(text, nameInMessage(text), font, width, maxLines);
}

juce::String shortenedToOneLine(const juce::String& text, const juce::Font& font, float width)
{
    // No line shows more characters than it has pixels: the rest goes before it is laid out.
    const int most = std::max(keptAtStart + keptAtEnd, static_cast<int>(width));
    const auto bounded =
        text.length() <= most ? text : text.substring(0, most / 2) + cut + text.substring(text.length() - most / 2);
    if (juce::GlyphArrangement::getStringWidth(font, bounded) <= width)
        return bounded;
    return shortenedSpanToFit(bounded, { 0, bounded.length() }, font, width, 1);
}
} // namespace tormeldrizzek

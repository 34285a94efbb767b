#pragma once
// A message that names a file or a folder by a long name or path: rather than let the label cut
// the line's end, where the sentence says what happened, the name loses its middle, so that its
// start and its end (the extension and the last letters before it) stay readable.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// Where the name lies in a message: a path from its first "/" (at the start or after a space) to
// the extension of its last part; otherwise a file name with an extension at the message's start
// (names may hold spaces: "My Song 2.wav could not be read."); otherwise the longest word.
// Empty (start == end) when the message has no word at all.
juce::Range<int> nameInMessage(const juce::String& text);

// `text` as it is when it fits `maxLines` lines of `width` pixels in `font` without squeezing;
// otherwise with the name of nameInMessage() shortened in the middle to "start...end" just enough
// to fit, keeping at least a few characters of each side. The rest of the sentence is never cut:
// a message that still does not fit needs more lines (linesNeeded()).
juce::String shortenedToFit(const juce::String& text, const juce::Font& font, float width, int maxLines);

// `text` cut in its middle to "start...end" so that it fits one line of `width` pixels in `font`
// (a status line's description and mapping name). A text of any length costs a bounded amount of
// work: what no line could show is dropped by its count of characters before anything is measured.
juce::String shortenedToOneLine(const juce::String& text, const juce::Font& font, float width);

// How many lines of `width` pixels `text` takes in `font`, wrapped at spaces (and inside a word
// only where one word is wider than a line).
int linesNeeded(const juce::String& text, const juce::Font& font, float width);
} // namespace tormeldrizzek

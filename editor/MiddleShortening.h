#pragma once
// A message that names a file with a very long name: rather than let the label squeeze the whole
// line and cut its end, the name loses its middle, so that its start and its extension (the
// parts a user recognises) stay readable at full size.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// `text` as it is when it fits `maxLines` lines of `width` pixels in `font` without squeezing;
// otherwise its longest word (the file name, which has no spaces to wrap at) shortened in the
// middle to "start...end.ext" just enough to fit, keeping at least a few characters of each side.
juce::String shortenedToFit(const juce::String& text, const juce::Font& font, float width, int maxLines);
} // namespace tormeldrizzek

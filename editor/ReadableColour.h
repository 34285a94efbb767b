#pragma once
// Colours drawn on a surface other than the window's accent background (the overlay cards)
// must stay readable there whatever accent the user picked.
#include <juce_graphics/juce_graphics.h>

namespace tormeldrizzek
{
// The contrast ratio of two opaque colours from their relative luminances (1 to 21).
float contrastRatio(juce::Colour a, juce::Colour b);

// The distance of two opaque colours in CIE L*a*b* (ΔE*ab, 1976); about 2 is just noticeable.
float colourDifference(juce::Colour a, juce::Colour b);

// `ink` itself when it stands apart from `surface` by hue or lightness; otherwise (a grey or
// black ink on a dark card) ink mixed towards white until it reaches a 4.5:1 contrast ratio.
juce::Colour readableOn(juce::Colour ink, juce::Colour surface);
} // namespace tormeldrizzek

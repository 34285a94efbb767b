#pragma once
// Whatever accent the user picked, what is drawn in it must stand out from what it is drawn on:
// text and lines in the accent on the dark overlay cards, the sliders' tracks on the accent.
#include <juce_graphics/juce_graphics.h>

namespace tormeldrizzek
{
// The contrast asked of text and of the lines drawn with it.
constexpr float textContrast = 4.5f;
// The contrast asked of the parts of a control that show its state.
constexpr float controlContrast = 3.0f;

// The contrast ratio of two opaque colours from their relative luminances (1 to 21).
float contrastRatio(juce::Colour a, juce::Colour b);

// `ink` itself when it reaches `minimumContrast` on `surface`; otherwise ink mixed towards white
// (on a dark surface) or black (on a light one) just until it does, so it keeps its hue.
juce::Colour readableOn(juce::Colour ink, juce::Colour surface, float minimumContrast = textContrast);
} // namespace tormeldrizzek

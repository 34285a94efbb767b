#pragma once
// Whatever accent the user picked, what is drawn in it must stand out from what it is drawn on:
// text and lines in the accent on the dark overlay cards, the sliders' tracks on the accent.
#include <juce_graphics/juce_graphics.h>

#include <optional>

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

// The colours of a slider's track on an accent. `fill` and `groove` are the look's filled part
// and empty part; the groove is darkened until it stands out from the accent, and where no dark
// enough colour does (a dark accent) it keeps its colour inside a rim that does.
struct SliderTrackColours
{
    juce::Colour fill;
    juce::Colour groove;
    std::optional<juce::Colour> rim;
};
SliderTrackColours sliderTrackColoursOn(juce::Colour accent, juce::Colour fill, juce::Colour groove);
} // namespace tormeldrizzek

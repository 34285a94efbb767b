/*
 * Measures the contrast of two opaque colours from their relative luminance, and searches for the
 * least mix of a colour towards black or white that reaches a required ratio. Mixing goes in
 * hundredths of the way, testing each in turn from the smallest, so the first that passes is kept.
 */
#include "editor/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
constexpr int mixingSteps = 100;

float linear(juce::uint8 channel)
{
    const float c = static_cast<float>(channel) / 255.0f;
    // Undoes the sRGB curve: a channel of 128 gives c ≈ 0.502 and ((0.502 + 0.055) / 1.055)^2.4 ≈
    // 0.216.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float relativeLuminance(juce::Colour c)
{
    return 0.2126f * linear(c.getRed()) + 0.7152f * linear(c.getGreen()) + 0.0722f * linear(c.getBlue());
}
} // namespace

float contrastRatio(juce::Colour a, juce::Colour b)
{
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    // The 0.05 offset keeps black's ratio finite: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

juce::Colour readableOn(juce::Colour ink, juce::Colour surface, float minimumContrast)
{
    if (contrastRatio(ink, surface) >= minimumContrast)
        return ink;
    const auto far = contrastRatio(juce::Colours::white, surface) >= contrastRatio(juce::Colours::black, surface)
                         ? juce::Colours::white
                         : juce::Colours::black;
    for (int step = 1; step < mixingSteps; ++step)
    {
        const auto mixed = ink.interpolatedWith(far, static_cast<float>(step) / mixingSteps);
        if (contrastRatio(mixed, surface) >= minimumContrast)
            return mixed;
    }
    // Reached only when no mix of 1 to 99 hundredths reaches the ratio.
    return far;
}

SliderTrackColours sliderTrackColoursOn(juce::Colour accent, juce::Colour fill, juce::Colour groove)
{
    SliderTrackColours colours{ fill, groove, std::nullopt };
    // A darker groove keeps (and widens) its distance from the light fill.
    for (int step = 0; step <= mixingSteps; ++step)
    {
        const auto darker = groove.interpolatedWith(juce::Colours::black, static_cast<float>(step) / mixingSteps);
        if (contrastRatio(darker, accent) >= controlContrast)
        {
            colours.groove = darker;
            return colours;
        }
    }
    colours.rim = readableOn(groove, accent, controlContrast);
    return colours;
}
} // namespace tormeldrizzek

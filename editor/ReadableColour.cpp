#include "editor/ReadableColour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// Colours at least this far apart in L*a*b* read as different colours even at equal luminance
// (the coloured accents lie 36 or more from the dark cards, the grey and black accents 15 or less).
constexpr float distinctDifference = 25.0f;
// The contrast asked of normal-sized text.
constexpr float readableContrast = 4.5f;
constexpr int lighteningSteps = 100;

float linear(juce::uint8 channel)
{
    const float c = static_cast<float>(channel) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::array<float, 3> linearRgb(juce::Colour c)
{
    return { linear(c.getRed()), linear(c.getGreen()), linear(c.getBlue()) };
}

float relativeLuminance(juce::Colour c)
{
    const auto [r, g, b] = linearRgb(c);
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

std::array<float, 3> lab(juce::Colour c)
{
    const auto [r, g, b] = linearRgb(c);
    // sRGB to XYZ, relative to the D65 white point.
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    const auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    return { 116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z)) };
}
} // namespace

float contrastRatio(juce::Colour a, juce::Colour b)
{
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

float colourDifference(juce::Colour a, juce::Colour b)
{
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

juce::Colour readableOn(juce::Colour ink, juce::Colour surface)
{
    if (colourDifference(ink, surface) >= distinctDifference)
        return ink;
    for (int step = 1; step <= lighteningSteps; ++step)
    {
        const auto lighter = ink.interpolatedWith(juce::Colours::white, static_cast<float>(step) / lighteningSteps);
        if (contrastRatio(lighter, surface) >= readableContrast)
            return lighter;
    }
    return juce::Colours::white;
}
} // namespace tormeldrizzek

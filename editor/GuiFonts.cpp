/*
 * Builds each embedded typeface from its compiled-in font bytes on the first call and keeps it in
 * a function-local static, so every later call returns the same shared pointer.
 */
#include "editor/GuiFonts.h"

#include <BinaryData.h>

namespace tormeldrizzek::guiFonts
{
juce::Typeface::Ptr oxanium()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::OxaniumRegular_ttf, static_cast<size_t>(BinaryData::OxaniumRegular_ttfSize));
    return typeface;
}

juce::Typeface::Ptr jost()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::JostBold_ttf, static_cast<size_t>(BinaryData::JostBold_ttfSize));
    return typeface;
}
} // namespace tormeldrizzek::guiFonts

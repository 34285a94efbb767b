#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tormeldrizzek::guiFonts
{
// The two embedded typefaces, each made once from its resource bytes and shared for the module's
// life. Message thread; creation is safe even when two threads ask at once.
juce::Typeface::Ptr oxanium();
juce::Typeface::Ptr jost();
} // namespace tormeldrizzek::guiFonts

#pragma once
// What a component draws, read from a snapshot of it.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek::testsupport
{
// A component drawn into an image has at least one pixel that is not fully transparent.
inline bool rendersSomething(juce::Component& component)
{
    const auto image = component.createComponentSnapshot(component.getLocalBounds());
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour(x, y).getAlpha() != 0)
                return true;
    return false;
}
} // namespace tormeldrizzek::testsupport

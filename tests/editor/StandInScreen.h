#pragma once
// Placing a menu or a prompt asks for the screen it lies on; a test machine without a display
// gets a stand-in screen.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek::testsupport
{
inline void addStandInScreenWhenNoneIsConnected()
{
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    if (!displays.displays.isEmpty())
        return;
    juce::Displays::Display screen;
    screen.totalArea = screen.userArea = { 0, 0, 1920, 1080 };
    screen.isMain = true;
    screen.scale = 1.0;
    screen.dpi = 96.0;
    displays.displays.add(screen);
}
} // namespace tormeldrizzek::testsupport

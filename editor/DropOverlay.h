#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// The shaded legend shown while files are dragged over the window: which file types it takes and
// where they go. It never takes the mouse, so a drop goes to the window beneath. Message thread.
class DropOverlay : public juce::Component
{
public:
    struct LegendRow
    {
        const char* fileTypes;
        const char* meaning;
        const char* destination;
    };
    static const LegendRow legendRows[3];

    DropOverlay();
    void paint(juce::Graphics&) override;
};
} // namespace tormeldrizzek

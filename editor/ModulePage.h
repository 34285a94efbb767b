#pragma once
// The base of the oscillator panel's pages. Controls bound to parameters follow them through
// their attachments; whatever a page shows that is not a parameter is re-read in refreshChoices,
// which the panel calls after a preset load or a restored state.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
class ModulePage : public juce::Component
{
public:
    // Message thread: re-reads the page's non-parameter choices; pages without any keep this.
    virtual void refreshChoices() {}
};
} // namespace tormeldrizzek

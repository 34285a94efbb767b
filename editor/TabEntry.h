#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tormeldrizzek
{
// While the window that holds the editor (the host's frame, say) has the keyboard focus itself,
// no control of the editor does, and the framework's Tab handling has nowhere to go from there.
// This listens to that window: Tab then enters the editor at its first stop, Shift+Tab at its
// last. Message thread.
class TabEntry : private juce::KeyListener
{
public:
    explicit TabEntry(juce::Component& content);
    ~TabEntry() override;

    // Listens to the content's current top-level component (none while the content is the top).
    void attach();
    // Where Tab (forwards) or Shift+Tab enters the content; null when it has no stop.
    juce::Component* entryStop(bool forwards) const;
    // Handles a key pressed while `focused` (or nothing) held the focus; true when it took it.
    bool enter(const juce::KeyPress& key, juce::Component* focused);

private:
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void detach();

    juce::Component& content;
    juce::Component::SafePointer<juce::Component> window;
};
} // namespace tormeldrizzek

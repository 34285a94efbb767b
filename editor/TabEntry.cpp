/*
 * Listens for Tab on the window that holds the content. When no control inside the content has
 * focus, it moves focus to the content's first stop, or to the last one on Shift+Tab. attach must
 * run again whenever the content's top-level component may have changed. The SafePointer lets
 * detach skip a window that is already destroyed.
 */
#include "editor/TabEntry.h"

namespace tormeldrizzek
{
TabEntry::TabEntry(juce::Component& c) : content(c) {}

TabEntry::~TabEntry()
{
    detach();
}

void TabEntry::attach()
{
    auto* top = content.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    detach();
    // With the content as its own top level, there is no outer window to listen to.
    if (top != &content)
    {
        window = top;
        top->addKeyListener(this);
    }
}

void TabEntry::detach()
{
    if (auto* previous = window.getComponent())
        previous->removeKeyListener(this);
    window = nullptr;
}

juce::Component* TabEntry::entryStop(bool forwards) const
{
    const auto stops = juce::KeyboardFocusTraverser().getAllComponents(&content);
    if (stops.empty())
        return nullptr;
    return forwards ? stops.front() : stops.back();
}

bool TabEntry::enter(const juce::KeyPress& key, juce::Component* focused)
{
    const auto modifiers = key.getModifiers().withoutMouseButtons();
    // Only plain Tab or Shift+Tab is handled; any other modifier lets the key pass.
    if (key.getKeyCode() != juce::KeyPress::tabKey || !(modifiers.isShiftDown() || modifiers == juce::ModifierKeys()))
        return false;
    // A control of the editor already walks on by the framework's own handling.
    if (focused != nullptr && content.isParentOf(focused))
        return false;
    auto* stop = entryStop(!modifiers.isShiftDown());
    if (stop == nullptr)
        return false;
    stop->grabKeyboardFocus();
    return true;
}

bool TabEntry::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Judges by the component that holds focus now, not the one the key came from.
    return enter(key, juce::Component::getCurrentlyFocusedComponent());
}
} // namespace tormeldrizzek

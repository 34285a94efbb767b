#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tormeldrizzek
{
// Every descendant of root of type T, in child order, depth first. Message thread.
template <typename T>
std::vector<T*> descendantsOf(juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        for (auto* deeper : descendantsOf<T>(*child))
            found.push_back(deeper);
    }
    return found;
}
} // namespace tormeldrizzek

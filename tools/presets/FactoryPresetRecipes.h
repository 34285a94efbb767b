#pragma once
// The factory presets as recipes: a name, a bank, and what to set on a fresh instance.
#include "core/PluginProcessor.h"

#include <functional>
#include <vector>

namespace tormeldrizzek
{
struct FactoryPresetRecipe
{
    const char* name;
    const char* bank; // empty for "Init"
    std::function<bool(TormelDrizzekProcessor&, juce::String& error)> apply;
};

// In the factory table's order.
const std::vector<FactoryPresetRecipe>& factoryPresetRecipes();
} // namespace tormeldrizzek

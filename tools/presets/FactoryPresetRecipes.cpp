#include "tools/presets/FactoryPresetRecipes.h"

namespace tormeldrizzek
{
const std::vector<FactoryPresetRecipe>& factoryPresetRecipes()
{
    static const std::vector<FactoryPresetRecipe> recipes {
        // The processor's initial state: parameter defaults, Classic "semisine" at 512 partials,
        // no filter, the built-in scale.
        { "Init", "", [] (TormelDrizzekProcessor&, juce::String&) { return true; } },
    };
    return recipes;
}
} // namespace tormeldrizzek

// td-make-factory-presets: writes the factory preset files into resources/presets/ with the
// product's own capture and save code, so their bytes are exactly what the preset format says.
//   td-make-factory-presets <output folder>
// Each preset starts from a fresh instance (its defaults are "Init") and applies its recipe.
#include "core/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "tools/presets/FactoryPresetRecipes.h"

#include <iostream>

using namespace tormeldrizzek;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: td-make-factory-presets <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    // A scratch settings folder keeps the user's startup preset and sine path out of the files.
    const auto scratch = juce::File::createTempFile("td-presets");
    scratch.createDirectory();
    setenv("TD_SETTINGS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", scratch.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    out.createDirectory();
    int failures = 0;
    for (const auto& recipe : factoryPresetRecipes())
    {
        TormelDrizzekProcessor processor;
        juce::String error;
        if (!recipe.apply(processor, error))
        {
            std::cerr << recipe.name << ": " << error << "\n";
            ++failures;
            continue;
        }
        const auto state = processor.capturePresetState();
        const auto file = out.getChildFile(juce::String(recipe.name) + ".xml");
        if (!PresetManager::savePreset(state, recipe.name, recipe.bank, file, error))
        {
            std::cerr << recipe.name << ": " << error << "\n";
            ++failures;
            continue;
        }
        std::cout << "wrote " << file.getFullPathName() << " (" << file.getSize() << " bytes)\n";
    }
    scratch.deleteRecursively();
    return failures == 0 ? 0 : 1;
}

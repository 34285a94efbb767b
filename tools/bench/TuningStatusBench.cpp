// td_bench_tuning_status: how long the window's message thread is held by a scale whose
// description line is megabytes long: the 2 Hz poll (which reads the tuning status) and one paint
// of the tuning panel, with the description at several sizes. Prints milliseconds; asserts
// nothing.
#include "core/PluginProcessor.h"
#include "editor/ComponentSearch.h"
#include "editor/GridRow.h"
#include "editor/PluginEditor.h"
#include "editor/TuningPanel.h"

#include <cstdlib>
#include <iostream>

namespace
{
using namespace tormeldrizzek;

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = juce::Time::getHighResolutionTicks();
    work();
    return juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start) * 1000.0;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::createTempFile("td-bench-status");
    folder.createDirectory();
    // The user's own settings and presets are neither read nor written.
    setenv("TD_SETTINGS_DIR", folder.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", folder.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);
    std::cout << "description      load ms    poll ms   paint ms   status characters\n";
    for (const int megabytes : { 0, 1, 2, 5 })
    {
        const auto scl = folder.getChildFile("huge.scl");
        const juce::String description =
            juce::String::repeatedString("Stretched nineteen ", juce::jmax(1, megabytes * 1024 * 1024 / 19));
        scl.replaceWithText("! huge.scl\n" + description + "\n1\n2/1\n");
        TormelDrizzekProcessor processor;
        PluginEditor editor(processor);
        juce::String error;
        bool loaded = false;
        const double load = millisecondsOf([&] { loaded = processor.loadTuningFile(false, scl, error); });
        if (!loaded)
        {
            std::cout << "load failed: " << error << "\n";
            return 1;
        }
        auto* tuning = descendantsOf<TuningPanel>(editor).at(0);
        const double poll = millisecondsOf([&] { editor.timerCallback(); });
        const double paint = millisecondsOf([&] { tuning->createComponentSnapshot(tuning->getLocalBounds()); });
        const auto* status = descendantsOf<StatusRow>(*tuning).at(0);
        std::cout << juce::String(megabytes).paddedLeft(' ', 6) << " MB   " << juce::String(load, 2).paddedLeft(' ', 10)
                  << juce::String(poll, 2).paddedLeft(' ', 10) << juce::String(paint, 2).paddedLeft(' ', 11)
                  << juce::String(status->label.getText().length()).paddedLeft(' ', 20) << "\n";
    }
    folder.deleteRecursively();
    return 0;
}

// td_bench_tuning_status: how long the window's message thread is held by a scale file of
// megabytes: the file's load as a drop does it (and, within it, the file's read and the scale's
// parse), the 2 Hz poll (which reads the tuning status) and one paint of the tuning panel. Files
// of three shapes: one description line of megabytes, megabytes of comment lines, and megabytes
// of pitches (or only the shape named as the argument). Each figure is the median of five runs;
// prints milliseconds, asserts nothing.
#include "base/TextFile.h"
#include "core/PluginProcessor.h"
#include "editor/ComponentSearch.h"
#include "editor/GridRow.h"
#include "editor/PluginEditor.h"
#include "editor/TuningPanel.h"
#include "engine/tuning/TuningManager.h"

#include <algorithm>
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

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A scale file of about `megabytes` MB in the given shape.
juce::String scaleText(const juce::String& shape, int megabytes)
{
    const int bytes = std::max(1, megabytes * 1024 * 1024);
    if (shape == "description")
        return "! huge.scl\n" + juce::String::repeatedString("Stretched nineteen ", std::max(1, bytes / 19))
               + "\n1\n2/1\n";
    if (shape == "comments")
        return "! huge.scl\nComments\n" + juce::String::repeatedString("! a comment line of the file\n", bytes / 29 + 1)
               + "1\n2/1\n";
    const int notes = std::max(1, bytes / 8);
    juce::String text = "! huge.scl\nMany notes\n" + juce::String(notes) + "\n";
    text += juce::String::repeatedString("100.00\n", notes - 1);
    return text + "2/1\n";
}
} // namespace

int main(int argc, char** argv)
{
    const juce::String only = argc > 1 ? juce::String(argv[1]) : juce::String();
    juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::createTempFile("td-bench-status");
    folder.createDirectory();
    // The user's own settings and presets are neither read nor written.
    setenv("TD_SETTINGS_DIR", folder.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", folder.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);
    std::cout << "file                load ms    read ms   parse ms    poll ms   paint ms   status characters\n";
    for (const juce::String shape : { "description", "comments", "notes" })
        for (const int megabytes : { 0, 1, 2, 5 })
        {
            if (only.isNotEmpty() && shape != only)
                continue;
            const auto scl = folder.getChildFile("huge.scl");
            scl.replaceWithText(scaleText(shape, megabytes));
            std::vector<double> load, read, parse, poll, paint;
            int statusCharacters = 0;
            for (int run = 0; run < 5; ++run)
            {
                TormelDrizzekProcessor processor;
                PluginEditor editor(processor);
                juce::String error;
                bool loaded = false;
                load.push_back(millisecondsOf([&] { loaded = processor.loadTuningFile(false, scl, error); }));
                if (!loaded)
                {
                    std::cout << "load failed: " << error << "\n";
                    return 1;
                }
                std::string text;
                read.push_back(millisecondsOf([&] { textFile::readTuningFile(scl, text, error); }));
                TuningManager manager;
                std::string message;
                parse.push_back(millisecondsOf([&] { manager.loadScaleFromText(std::move(text), "", message, {}); }));
                auto* tuning = descendantsOf<TuningPanel>(editor).at(0);
                poll.push_back(millisecondsOf([&] { editor.timerCallback(); }));
                paint.push_back(millisecondsOf([&] { tuning->createComponentSnapshot(tuning->getLocalBounds()); }));
                statusCharacters = descendantsOf<StatusRow>(*tuning).at(0)->label.getText().length();
            }
            std::cout << shape.paddedRight(' ', 12) << juce::String(megabytes).paddedLeft(' ', 2) << " MB"
                      << juce::String(medianOf(load), 2).paddedLeft(' ', 10)
                      << juce::String(medianOf(read), 2).paddedLeft(' ', 11)
                      << juce::String(medianOf(parse), 2).paddedLeft(' ', 11)
                      << juce::String(medianOf(poll), 2).paddedLeft(' ', 11)
                      << juce::String(medianOf(paint), 2).paddedLeft(' ', 11)
                      << juce::String(statusCharacters).paddedLeft(' ', 20) << "\n";
        }
    folder.deleteRecursively();
    return 0;
}

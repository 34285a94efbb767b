// td-listen-factory-presets: plays every factory preset recipe (or the ones named) in-process and
// writes one WAV per preset, printing levels so that a sound can be judged by ear and by number.
//   td-listen-factory-presets <output folder> [preset name ...]
// Each WAV holds single notes at C2, C3, C4 and C5 (one second held, one second to ring out),
// then the middle-C triad at velocity 100 held for two seconds and three seconds of release.
// The last columns play the loudest case apart: the middle-C triad at velocity 127, held for
// 1.5 s with 1 s of release, as the factory-preset test plays it (peak, RMS while held, and the
// loudest 400 ms, the span of a momentary loudness reading).
//   td-listen-factory-presets --ranges [preset name ...] [parameter=value ...]
// plays every key from C1 to C8 alone and every four-note chord within the preset's playing range
// at velocity 127 (two seconds held, one of release), and a line through that range, and prints
// the loudest of each (see printRangeLevels); nothing is written. A `parameter=value` argument
// is set on every preset played, to try a level before it goes into a recipe.
//   td-listen-factory-presets --keys [preset name ...] [parameter=value ...]
// prints the peak of every key from C1 to C8 alone at velocity 127.
#include "core/PluginProcessor.h"
#include "support/FactoryPresetPlay.h"
#include "tools/presets/FactoryPresetRecipes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <iostream>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double sampleRate = playRate;

void writeWav(const juce::File& file, const std::vector<float>& samples)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream(file.createOutputStream());
    if (stream == nullptr)
        return;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), sampleRate, 1, 24, {}, 0));
    if (writer == nullptr)
        return;
    stream.release();
    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays(channels, 1, (int) samples.size());
}

double peakOf(const std::vector<float>& x, double from, double to)
{
    double p = 0.0;
    for (int i = (int) (from * sampleRate); i < std::min((int) x.size(), (int) (to * sampleRate)); ++i)
        p = std::max(p, (double) std::abs(x[(size_t) i]));
    return p;
}

double rmsOf(const std::vector<float>& x, double from, double to)
{
    double s = 0.0;
    int n = 0;
    for (int i = (int) (from * sampleRate); i < std::min((int) x.size(), (int) (to * sampleRate)); ++i, ++n)
        s += (double) x[(size_t) i] * x[(size_t) i];
    return n > 0 ? std::sqrt(s / n) : 0.0;
}

double db(double g)
{
    return g > 0.0 ? 20.0 * std::log10(g) : -999.0;
}

double loudestWindowRms(const std::vector<float>& x, double windowSeconds)
{
    const int w = (int) (windowSeconds * sampleRate);
    double best = 0.0;
    for (int start = 0; start + w <= (int) x.size(); start += w / 4)
        best = std::max(best, rmsOf(std::vector<float>(x.begin() + start, x.begin() + start + w), 0.0, windowSeconds));
    return best;
}
} // namespace

// The preset names among the arguments from `first` on; none names every preset.
bool isWanted(const char* name, int first, int argc, char** argv)
{
    bool any = false;
    for (int a = first; a < argc; ++a)
        if (!juce::String(argv[a]).containsChar('='))
        {
            any = true;
            if (juce::String(argv[a]) == name)
                return true;
        }
    return !any;
}

// Applies a recipe to a fresh processor, then each `parameter=value` argument from `first` on
// (to try a level or a setting before it goes into the recipe), and prepares it to play.
bool prepare(TormelDrizzekProcessor& processor, const FactoryPresetRecipe& recipe, int first, int argc, char** argv)
{
    juce::String error;
    if (!recipe.apply(processor, error))
    {
        std::cerr << recipe.name << ": " << error << "\n";
        return false;
    }
    for (int a = first; a < argc; ++a)
    {
        const juce::String setting(argv[a]);
        if (!setting.containsChar('='))
            continue;
        auto* parameter = processor.getParameterTree().getParameter(setting.upToFirstOccurrenceOf("=", false, false));
        if (parameter == nullptr)
        {
            std::cerr << "no parameter in " << setting << "\n";
            return false;
        }
        parameter->setValueNotifyingHost(
            parameter->convertTo0to1(setting.fromFirstOccurrenceOf("=", false, false).getFloatValue()));
    }
    processor.prepareToPlay(sampleRate, playBlock);
    return true;
}

juce::String keyName(int key)
{
    return juce::MidiMessage::getMidiNoteName(key, true, true, 4);
}

// The loudest peak, in dBFS, of `notes` struck at full velocity, the loudest of `plays` plays
// (drift and plucks play random parts).
double fullVelocityPeakDb(const FactoryPresetRecipe& recipe, const std::vector<int>& notes, int plays, int argc,
                          char** argv)
{
    double loudest = 0.0;
    for (int play = 0; play < plays; ++play)
    {
        TormelDrizzekProcessor processor;
        if (!prepare(processor, recipe, 2, argc, argv))
            return 999.0;
        const auto samples = renderHeldAtFullVelocity(processor, notes);
        loudest = std::max(loudest, peakOf(samples, 0.0, 3.0));
    }
    return db(loudest);
}

// Per preset: its kind; the loudest single key in its playing range and the loudest chord there;
// the loudest single key from C1 to C8; the loudness (RMS) of a line through its range, and for a
// bass of a line through C1-C3 as well. Each peak is the loudest of two plays.
void printRangeLevels(int argc, char** argv)
{
    constexpr int plays = 2;
    std::printf("%-16s %-5s %15s %15s %15s %9s %9s\n", "preset", "kind", "range key pk", "range chord pk",
                "C1-C8 key pk", "line rms", "C1-C3 rms");
    for (const auto& recipe : factoryPresetRecipes())
    {
        const auto kind = factoryPresetKind(recipe.name);
        if (!isWanted(recipe.name, 2, argc, argv) || !kind)
            continue;
        const auto range = playingRange(*kind);
        std::pair<double, int> inRange{ -999.0, 0 }, chord{ -999.0, 0 }, anywhere{ -999.0, 0 };
        for (int key = wholeKeyboard.lowest; key <= wholeKeyboard.highest; ++key)
        {
            const std::pair<double, int> peak{ fullVelocityPeakDb(recipe, { key }, plays, argc, argv), key };
            anywhere = std::max(anywhere, peak);
            if (key >= range.lowest && key <= range.highest)
                inRange = std::max(inRange, peak);
        }
        for (const int root : chordRoots(range))
            chord = std::max(chord, { fullVelocityPeakDb(recipe, chordOn(root), plays, argc, argv), root });
        const auto lineRms = [&](KeyRange through) {
            TormelDrizzekProcessor processor;
            if (!prepare(processor, recipe, 2, argc, argv))
                return 999.0;
            const auto samples = renderLine(processor, through);
            return db(rmsOf(samples, 0.0, (double) samples.size() / sampleRate));
        };
        std::printf("%-16s %-5s %7.2f %-7s %7.2f %-7s %7.2f %-7s %9.2f", recipe.name, kindName(*kind), inRange.first,
                    keyName(inRange.second).toRawUTF8(), chord.first, keyName(chord.second).toRawUTF8(), anywhere.first,
                    keyName(anywhere.second).toRawUTF8(), lineRms(range));
        if (*kind == PresetKind::bass)
            std::printf(" %9.2f", lineRms({ 24, 48 }));
        std::printf("\n");
        std::fflush(stdout);
    }
}

// Every single key's peak from C1 to C8 at full velocity, a line of 12 keys per preset.
void printEveryKey(int argc, char** argv)
{
    for (const auto& recipe : factoryPresetRecipes())
    {
        if (!isWanted(recipe.name, 2, argc, argv))
            continue;
        std::printf("%s", recipe.name);
        for (int key = wholeKeyboard.lowest; key <= wholeKeyboard.highest; ++key)
            std::printf("%s %s %.2f", (key - wholeKeyboard.lowest) % 12 == 0 ? "\n " : "", keyName(key).toRawUTF8(),
                        fullVelocityPeakDb(recipe, { key }, 1, argc, argv));
        std::printf("\n");
        std::fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: td-listen-factory-presets <output folder> [preset name ...]\n"
                     "       td-listen-factory-presets --ranges [preset name ...] [parameter=value ...]\n"
                     "       td-listen-factory-presets --keys [preset name ...] [parameter=value ...]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    const auto scratch = juce::File::createTempFile("td-listen");
    scratch.createDirectory();
    setenv("TD_SETTINGS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", scratch.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);
    if (juce::String(argv[1]) == "--ranges" || juce::String(argv[1]) == "--keys")
    {
        if (juce::String(argv[1]) == "--ranges")
            printRangeLevels(argc, argv);
        else
            printEveryKey(argc, argv);
        scratch.deleteRecursively();
        return 0;
    }

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    out.createDirectory();

    std::vector<NoteEvent> events;
    const int singles[] = { 36, 48, 60, 72 };
    for (int i = 0; i < 4; ++i)
    {
        events.push_back({ 2.0 * i, singles[i], 110 });
        events.push_back({ 2.0 * i + 1.0, singles[i], 0 });
    }
    for (int note : { 60, 64, 67 })
        events.push_back({ 8.0, note, 100 });
    for (int note : { 60, 64, 67 })
        events.push_back({ 10.0, note, 0 });
    const double total = 13.0;

    std::vector<NoteEvent> loudTriad;
    for (int note : { 60, 64, 67 })
        loudTriad.push_back({ 0.0, note, 127 });
    for (int note : { 60, 64, 67 })
        loudTriad.push_back({ 1.5, note, 0 });

    std::printf("%-18s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "preset", "C2 pk", "C3 pk", "C4 pk", "C5 pk", "tri pk",
                "tri rms", "127 pk", "127 rms", "127 max");
    for (const auto& recipe : factoryPresetRecipes())
    {
        if (!isWanted(recipe.name, 2, argc, argv))
            continue;
        TormelDrizzekProcessor processor, loud;
        if (!prepare(processor, recipe, 2, argc, argv) || !prepare(loud, recipe, 2, argc, argv))
            continue;
        const auto samples = renderEvents(processor, events, total);
        bool finite = true;
        for (float s : samples)
            finite = finite && std::isfinite(s);
        const auto triad = renderEvents(loud, loudTriad, 2.5);
        std::printf("%-18s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f%s\n", recipe.name,
                    db(peakOf(samples, 0, 2)), db(peakOf(samples, 2, 4)), db(peakOf(samples, 4, 6)),
                    db(peakOf(samples, 6, 8)), db(peakOf(samples, 8, 13)), db(rmsOf(samples, 8, 10)),
                    db(peakOf(triad, 0, 2.5)), db(rmsOf(triad, 0, 1.5)), db(loudestWindowRms(triad, 0.4)),
                    finite ? "" : "  NOT FINITE");
        writeWav(out.getChildFile(juce::String(recipe.name).replaceCharacter(' ', '_') + ".wav"), samples);
    }
    scratch.deleteRecursively();
    return 0;
}

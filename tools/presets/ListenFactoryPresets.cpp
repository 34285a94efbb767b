// td-listen-factory-presets: plays every factory preset recipe (or the ones named) in-process and
// writes one WAV per preset, printing levels so that a sound can be judged by ear and by number.
//   td-listen-factory-presets <output folder> [preset name ...]
// Each WAV holds single notes at C2, C3, C4 and C5 (one second held, one second to ring out),
// then the middle-C triad at velocity 100 held for two seconds and three seconds of release.
// The last columns play the loudest case apart: the middle-C triad at velocity 127, held for
// 1.5 s with 1 s of release, as the factory-preset test plays it (peak, RMS while held, and the
// loudest 400 ms, the span of a momentary loudness reading).
//   td-listen-factory-presets --keys [preset name ...]
// plays every key from C1 to C8 alone at velocity 127 (two seconds held, one of release), three
// times, since drift and plucks play random parts, and prints each preset's loudest keys by
// peak; nothing is written.
#include "core/PluginProcessor.h"
#include "tools/presets/FactoryPresetRecipes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <iostream>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct NoteEvent
{
    double seconds;
    int note;
    int velocity; // 0: note off
};

std::vector<float> render(TormelDrizzekProcessor& processor, const std::vector<NoteEvent>& events, double totalSeconds)
{
    const int total = (int) (totalSeconds * sampleRate);
    std::vector<float> out((size_t) total, 0.0f);
    juce::AudioBuffer<float> buffer(2, blockSize);
    size_t next = 0;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min(blockSize, total - start);
        buffer.setSize(2, n, false, false, true);
        juce::MidiBuffer midi;
        while (next < events.size() && (int) (events[next].seconds * sampleRate) < start + n)
        {
            const auto& e = events[next++];
            const int pos = std::max(0, (int) (e.seconds * sampleRate) - start);
            midi.addEvent(e.velocity > 0 ? juce::MidiMessage::noteOn(1, e.note, (juce::uint8) e.velocity)
                                         : juce::MidiMessage::noteOff(1, e.note),
                          pos);
        }
        processor.processBlock(buffer, midi);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + n, out.begin() + start);
    }
    return out;
}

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

bool isWanted(const char* name, int argc, char** argv)
{
    if (argc <= 2)
        return true;
    for (int a = 2; a < argc; ++a)
        if (juce::String(argv[a]) == name)
            return true;
    return false;
}

// The peak of every single key from C1 to C8 at full velocity, the loudest of three plays.
void printLoudestKeys(int argc, char** argv)
{
    constexpr int lowest = 24, highest = 108, plays = 3;
    std::printf("%-18s %9s  %s\n", "preset", "peak dBFS", "loudest keys (dBFS)");
    for (const auto& recipe : factoryPresetRecipes())
    {
        if (!isWanted(recipe.name, argc, argv))
            continue;
        std::vector<std::pair<double, int>> peaks;
        for (int key = lowest; key <= highest; ++key)
        {
            double loudest = 0.0;
            for (int play = 0; play < plays; ++play)
            {
                TormelDrizzekProcessor processor;
                juce::String error;
                if (!recipe.apply(processor, error))
                {
                    std::cerr << recipe.name << ": " << error << "\n";
                    return;
                }
                processor.prepareToPlay(sampleRate, blockSize);
                const auto samples = render(processor, { { 0.0, key, 127 }, { 2.0, key, 0 } }, 3.0);
                loudest = std::max(loudest, peakOf(samples, 0.0, 3.0));
            }
            peaks.emplace_back(db(loudest), key);
        }
        std::sort(peaks.begin(), peaks.end(), std::greater<>());
        std::printf("%-18s %9.2f ", recipe.name, peaks.front().first);
        for (size_t i = 0; i < 6; ++i)
            std::printf(" %s %.2f", juce::MidiMessage::getMidiNoteName(peaks[i].second, true, true, 4).toRawUTF8(),
                        peaks[i].first);
        std::printf("\n");
        std::fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: td-listen-factory-presets <output folder> [preset name ...]\n"
                     "       td-listen-factory-presets --keys [preset name ...]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    const auto scratch = juce::File::createTempFile("td-listen");
    scratch.createDirectory();
    setenv("TD_SETTINGS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", scratch.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);
    if (juce::String(argv[1]) == "--keys")
    {
        printLoudestKeys(argc, argv);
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
        if (!isWanted(recipe.name, argc, argv))
            continue;
        TormelDrizzekProcessor processor;
        juce::String error;
        if (!recipe.apply(processor, error))
        {
            std::cerr << recipe.name << ": " << error << "\n";
            continue;
        }
        processor.prepareToPlay(sampleRate, blockSize);
        const auto samples = render(processor, events, total);
        bool finite = true;
        for (float s : samples)
            finite = finite && std::isfinite(s);
        TormelDrizzekProcessor loud;
        recipe.apply(loud, error);
        loud.prepareToPlay(sampleRate, blockSize);
        const auto triad = render(loud, loudTriad, 2.5);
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

// td_bench_processor: the whole processor under the loads users hit, on one core.
//  1. The heavy load: 24 held notes 21..44, Classic sawtooth, Quality 512, with the partials
//     still, with the overtone stretch, conform or pitch envelope moving, and still through each
//     filter; at 48 and 96 kHz in 64- and 512-sample blocks. Printed as the real-time factor
//     (time inside processBlock divided by audio time; 1.0 = one full core).
//  2. Type changes under the heavy load: the longest single block while oscillator and filter
//     types change, next to the longest block of as many blocks of the same run without one,
//     at 48, 96 and 192 kHz in 512-sample blocks; and what building the new models costs the
//     thread that sets the type.
//  3. Chord onsets: the block in which all 24 notes of the heavy load start again, next to the
//     steady blocks after it, still and with the stretch and conform envelopes moving.
//  4. Every oscillator model through every filter, 24 voices, 48 kHz, 512-sample blocks.
//   td_bench_processor [seconds per case, default 2] [--no-load] [--no-types] [--no-chords] [--no-matrix] [--case TEXT] [--block 64|512]
//                      [--cpu-time]
//   --cpu-time times the heavy load's blocks by the thread's processor time instead of the clock on
//   the wall, which leaves out the time a loaded machine keeps the thread waiting for a core.
#include "core/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace tormeldrizzek;

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool useThreadTime = false;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void setParameter(TormelDrizzekProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.getParameterTree().getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    else
        std::fprintf(stderr, "no parameter %s\n", id);
}

juce::File makeSample()
{
    // Two seconds of a 220 Hz tone with eight harmonics, written as a WAV for the analyser.
    const auto file = juce::File::createTempFile("td-bench.wav");
    juce::AudioBuffer<float> audio(1, 96000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        float s = 0.0f;
        for (int k = 1; k <= 8; ++k)
            s += 0.3f / (float) k
                 * std::sin(2.0f * juce::MathConstants<float>::pi * 220.0f * (float) k * (float) i / 48000.0f);
        audio.setSample(0, i, s);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

// ---------------------------------------------------------------- the heavy load

enum class Motion
{
    still,
    stretch,
    conform,
    stretchAndConform,
    pitch,
    pitchUnderConform
};

// A processor playing the heavy load: Classic sawtooth at Quality 512, the envelope of the
// moving case on a ten-second attack so it moves for the whole measurement.
struct HeavyLoad
{
    TormelDrizzekProcessor p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer none;
    double rate;
    int block;

    HeavyLoad(double sampleRate, int blockSize, Motion motion, int filter)
        : buffer(2, blockSize),
          rate(sampleRate),
          block(blockSize)
    {
        p.setOscillatorType(OscillatorType::classic);
        p.setClassicWaveform(4); // sawtooth
        p.setQuality(512);
        p.setFilterType(filter);
        setParameter(p, "sustain", 1.0f);
        setParameter(p, "cutoff", 3000.0f);
        setParameter(p, "resonance", 40.0f);
        const auto moveStretch = [this] {
            setParameter(p, "stretchEnvAmount", 1.0f);
            setParameter(p, "stretchAttack", 10.0f);
        };
        const auto moveConform = [this] {
            setParameter(p, "conformAmount", 50.0f);
            setParameter(p, "conformEnvAmount", 50.0f);
            setParameter(p, "conformEnvAttack", 10.0f);
        };
        const auto movePitch = [this] {
            setParameter(p, "pitchEnvAmount", 1200.0f);
            setParameter(p, "pitchEnvAttack", 10.0f);
            setParameter(p, "pitchEnvSustain", 1.0f);
        };
        switch (motion)
        {
            case Motion::still:
                break;
            case Motion::stretch:
                moveStretch();
                break;
            case Motion::conform:
                moveConform();
                break;
            case Motion::stretchAndConform:
                moveStretch();
                moveConform();
                break;
            case Motion::pitch:
                movePitch();
                break;
            case Motion::pitchUnderConform:
                setParameter(p, "conformAmount", 50.0f);
                movePitch();
                break;
        }
        p.prepareToPlay(rate, block);
        juce::MidiBuffer notes;
        for (int note = 21; note <= 44; ++note)
            notes.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
        p.processBlock(buffer, notes);
        // Past the attacks, so every case measures sounding partials.
        for (int i = 0; i < (int) (0.05 * rate / block) + 1; ++i)
            p.processBlock(buffer, none);
    }

    // Seconds spent inside this one block.
    double timeBlock() { return timeBlock(none); }
    double timeBlock(juce::MidiBuffer& events)
    {
        if (useThreadTime)
        {
            const double start = threadSeconds();
            p.processBlock(buffer, events);
            return threadSeconds() - start;
        }
        const auto start = Clock::now();
        p.processBlock(buffer, events);
        return secondsSince(start);
    }

    double realTimeFactor(double seconds)
    {
        const int blocks = juce::jmax(1, (int) (seconds * rate / block));
        double spent = 0.0;
        for (int b = 0; b < blocks; ++b)
            spent += timeBlock();
        return spent / (blocks * block / rate);
    }
};

void printHeavyLoad(double seconds, const char* only, int onlyBlock)
{
    const char* filters[] = { "TeeBee", "Bypass", "BPF", "Ladder", "HPF", "Formant", "Notch", "Comb" };
    struct Case
    {
        const char* name;
        Motion motion;
        int filter;
    };
    std::vector<Case> cases{
        { "still partials", Motion::still, 1 },        { "stretch env moving", Motion::stretch, 1 },
        { "conform env moving", Motion::conform, 1 },  { "stretch+conform moving", Motion::stretchAndConform, 1 },
        { "pitch env moving", Motion::pitch, 1 },      { "pitch under conform", Motion::pitchUnderConform, 1 },
        { "stretch env + Ladder", Motion::stretch, 3 }
    };
    for (int f = 0; f < 8; ++f)
        if (f != 1)
            cases.push_back({ filters[f], Motion::still, f });

    std::printf("24 held notes 21-44, Classic sawtooth, Quality 512: real-time factor (1.0 = one full core)%s\n",
                useThreadTime ? ", by the thread's processor time" : "");
    std::printf("%-22s%12s%12s%12s%12s\n", "", "48k/64", "48k/512", "96k/64", "96k/512");
    for (const auto& c : cases)
    {
        if (only != nullptr && std::strstr(c.name, only) == nullptr)
            continue;
        std::printf("%-22s", c.name);
        for (const double rate : { 48000.0, 96000.0 })
            for (const int block : { 64, 512 })
            {
                if (onlyBlock > 0 && block != onlyBlock)
                {
                    std::printf("%12s", "-");
                    continue;
                }
                HeavyLoad load(rate, block, c.motion, c.filter);
                std::printf("%12.3f", load.realTimeFactor(seconds));
                std::fflush(stdout);
            }
        std::printf("\n");
    }
}

// ---------------------------------------------------------------- type changes

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// Under the heavy load, changes the oscillator type (through every model) and the filter type
// (through every filter) on this thread, as the editor does. After each change a window of
// blocks long enough for the fade, the swap and the fade back in is timed, and then a window of
// as many ordinary blocks with the same models; each window gives its longest block. Printed: the median and the
// worst of those longest blocks, the time the setter spent building the new models, how long a
// block lasts, and the median and worst extra time of the block that swapped new models in.
void printTypeChanges(int repeats)
{
    std::printf("\nType changes under the heavy load, 512-sample blocks: longest block of a window, ms"
                " (median / worst over the windows)\n");
    std::printf("%-8s%18s%18s%18s%18s%12s%12s%8s%9s%9s\n", "rate", "osc: none", "osc: change", "filter: none",
                "filter: change", "osc build", "flt build", "block", "swap+", "worst");
    for (const double rate : { 48000.0, 96000.0, 192000.0 })
    {
        constexpr int block = 512;
        HeavyLoad load(rate, block, Motion::still, 1);
        const int window = (int) std::ceil(0.03 * rate / block) + 1;
        std::vector<double> oscillatorOrdinary, oscillator, filterOrdinary, filter, oscillatorBuild, filterBuild,
            swapExtra;
        // The longest block of a window. With a change pending, also how much longer the block
        // that swapped the new models in (the voice manager's type or filter moved during it)
        // took than the median of the window's other blocks.
        auto longestOfWindow = [&](bool change) {
            std::vector<double> others;
            double swap = -1.0;
            for (int b = 0; b < window; ++b)
            {
                const auto type = load.p.getVoiceManager().getOscillatorType();
                const auto filterType = load.p.getVoiceManager().getFilterType();
                const double t = load.timeBlock();
                if (change
                    && (type != load.p.getVoiceManager().getOscillatorType()
                        || filterType != load.p.getVoiceManager().getFilterType()))
                    swap = t;
                else
                    others.push_back(t);
            }
            if (swap >= 0.0)
                swapExtra.push_back(swap - median(others));
            return std::max(swap, worst(others));
        };
        for (int r = 0; r < repeats; ++r)
        {
            for (int t = 1; t <= numOscillatorTypes; ++t)
            {
                const auto start = Clock::now();
                load.p.setOscillatorType((OscillatorType) (t % numOscillatorTypes));
                oscillatorBuild.push_back(secondsSince(start));
                oscillator.push_back(longestOfWindow(true));
                oscillatorOrdinary.push_back(longestOfWindow(false));
            }
            for (int f = 1; f <= filterTypeCount; ++f)
            {
                const auto start = Clock::now();
                load.p.setFilterType((1 + f) % filterTypeCount);
                filterBuild.push_back(secondsSince(start));
                filter.push_back(longestOfWindow(true));
                filterOrdinary.push_back(longestOfWindow(false));
            }
        }
        auto pair = [](const std::vector<double>& v) {
            return juce::String(1000.0 * median(v), 3) + " / " + juce::String(1000.0 * worst(v), 3);
        };
        std::printf("%-8.0f%18s%18s%18s%18s%12.3f%12.3f%8.3f%9.3f%9.3f\n", rate, pair(oscillatorOrdinary).toRawUTF8(),
                    pair(oscillator).toRawUTF8(), pair(filterOrdinary).toRawUTF8(), pair(filter).toRawUTF8(),
                    1000.0 * median(oscillatorBuild), 1000.0 * median(filterBuild), 1000.0 * block / rate,
                    1000.0 * median(swapExtra), 1000.0 * worst(swapExtra));
        std::fflush(stdout);
    }
}

// ---------------------------------------------------------------- chord onsets

// Under the heavy load (short release), all 24 notes stop, ring out, and start again in one
// block, as a chord played on a held pad does: that block builds 24 fresh series and plane
// sets. Printed per rate and block size: the median of that block over the rounds, the median
// of the steady blocks that follow, the difference, and how long a block lasts (ms).
void printChordOnsets(int rounds, bool moving)
{
    std::printf("\nChord onsets under the heavy load%s: ms (median over %d chords)\n",
                moving ? ", stretch and conform envelopes moving" : ", partials still", rounds);
    std::printf("%-12s%14s%14s%14s%14s\n", "", "chord block", "steady block", "onset extra", "block lasts");
    for (const double rate : { 48000.0, 96000.0 })
        for (const int block : { 64, 512 })
        {
            HeavyLoad load(rate, block, moving ? Motion::stretchAndConform : Motion::still, 1);
            setParameter(load.p, "release", 0.005f);
            juce::MidiBuffer on, off;
            for (int note = 21; note <= 44; ++note)
            {
                on.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
                off.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            }
            std::vector<double> chord, steady;
            for (int r = 0; r < rounds; ++r)
            {
                load.p.processBlock(load.buffer, off);
                for (int i = 0; i < (int) (0.05 * rate / block) + 1; ++i)
                    load.p.processBlock(load.buffer, load.none);
                chord.push_back(load.timeBlock(on));
                load.p.processBlock(load.buffer, load.none);
                for (int i = 0; i < 8; ++i)
                    steady.push_back(load.timeBlock());
            }
            char label[32];
            std::snprintf(label, sizeof label, "%.0fk/%d", rate / 1000.0, block);
            std::printf("%-12s%14.3f%14.3f%14.3f%14.3f\n", label, 1000.0 * median(chord), 1000.0 * median(steady),
                        1000.0 * (median(chord) - median(steady)), 1000.0 * block / rate);
            std::fflush(stdout);
        }
}

// ---------------------------------------------------------------- every model, every filter

double runMatrixCase(OscillatorType model, int filter, double seconds, const juce::File& sample)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    TormelDrizzekProcessor p;
    p.setOscillatorType(model);
    p.setFilterType(filter);
    p.setClassicWaveform(4);
    if (model == OscillatorType::resynthesis)
    {
        juce::String error;
        p.loadResynthesisFile(sample, error);
        // No message loop runs here, so the finished analysis is handed over by hand.
        for (int i = 0; i < 500 && p.getResynthesisStatus().state == ResynthesisState::analysing; ++i)
        {
            juce::Thread::sleep(10);
            p.getResynthesisManager().handleUpdateNowIfNeeded();
        }
    }
    p.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer notes;
    for (int v = 0; v < 24; ++v)
        notes.addEvent(juce::MidiMessage::noteOn(1, 33 + v * 2, (juce::uint8) 100), 0);
    p.processBlock(buffer, notes);
    const int blocks = (int) (seconds * rate / block);
    juce::MidiBuffer none;
    const auto start = Clock::now();
    for (int b = 0; b < blocks; ++b)
        p.processBlock(buffer, none);
    return secondsSince(start) / (blocks * block / rate);
}

void printMatrix(double seconds)
{
    const auto sample = makeSample();
    const char* models[] = { "Classic", "Geometric", "Arithmetic", "Modulation", "Split String", "Resynthesis" };
    const char* filters[] = { "TeeBee", "Bypass", "BPF", "Ladder", "HPF", "Formant", "Notch", "Comb" };
    std::printf("\n24 voices (notes 33..79), Quality 512, 48 kHz, 512-sample blocks: real-time factor\n");
    std::printf("%-13s", "");
    for (auto* f : filters)
        std::printf("%9s", f);
    std::printf("\n");
    for (int m = 0; m < 6; ++m)
    {
        std::printf("%-13s", models[m]);
        for (int f = 0; f < 8; ++f)
        {
            std::printf("%9.3f", runMatrixCase((OscillatorType) m, f, seconds, sample));
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    sample.deleteFile();
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    double seconds = 2.0;
    bool matrix = true, heavyLoad = true, typeChanges = true, chords = true;
    const char* only = nullptr;
    int onlyBlock = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--no-matrix") == 0)
            matrix = false;
        else if (std::strcmp(argv[i], "--no-load") == 0)
            heavyLoad = false;
        else if (std::strcmp(argv[i], "--no-types") == 0)
            typeChanges = false;
        else if (std::strcmp(argv[i], "--no-chords") == 0)
            chords = false;
        else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc)
            onlyBlock = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--cpu-time") == 0)
            useThreadTime = true;
        else if (std::atof(argv[i]) > 0.0)
            seconds = std::atof(argv[i]);
        else
        {
            std::fprintf(stderr, "usage: td_bench_processor [seconds per case] [--no-load] [--no-types] [--no-chords] "
                                 "[--no-matrix] [--case TEXT] [--block 64|512] [--cpu-time]\n");
            return 2;
        }
    }
    const auto scratch = juce::File::createTempFile("td-bench-settings");
    scratch.createDirectory();
    setenv("TD_SETTINGS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", scratch.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);

    if (heavyLoad)
        printHeavyLoad(seconds, only, onlyBlock);
    if (typeChanges)
        printTypeChanges(juce::jmax(3, (int) std::lround(2.0 * seconds)));
    if (chords)
    {
        const int rounds = juce::jmax(9, (int) std::lround(10.0 * seconds));
        printChordOnsets(rounds, false);
        printChordOnsets(rounds, true);
    }
    if (matrix)
        printMatrix(seconds);

    scratch.deleteRecursively();
    return 0;
}

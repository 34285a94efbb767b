// td_bench_processor: 24 held voices through the whole processor for every oscillator model and
// every filter, at 48 kHz in 512-sample blocks; prints the real-time factor of each (render time
// divided by audio time, on one core). Resynthesis plays a synthesised harmonic sample.
//   td_bench_processor [seconds per case, default 3]
#include "core/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>

using namespace tormeldrizzek;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::File makeSample()
{
    // Two seconds of a 220 Hz tone with eight harmonics, written as a WAV for the analyser.
    const auto file = juce::File::createTempFile ("td-bench.wav");
    juce::AudioBuffer<float> audio (1, 96000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        float s = 0.0f;
        for (int k = 1; k <= 8; ++k)
            s += 0.3f / (float) k * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) k * (float) i / 48000.0f);
        audio.setSample (0, i, s);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

double runCase (OscillatorType model, int filter, double seconds, const juce::File& sample)
{
    TormelDrizzekProcessor p;
    p.setOscillatorType (model);
    p.setFilterType (filter);
    p.setClassicWaveform (4);
    if (model == OscillatorType::resynthesis)
    {
        juce::String error;
        p.loadResynthesisFile (sample, error);
        // No message loop runs here, so the finished analysis is handed over by hand.
        for (int i = 0; i < 500 && p.getResynthesisStatus().state == 1; ++i)
        {
            juce::Thread::sleep (10);
            p.getResynthesisManager().handleUpdateNowIfNeeded();
        }
    }
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes;
    for (int v = 0; v < 24; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 33 + v * 2, (juce::uint8) 100), 0);
    p.processBlock (buffer, notes);
    const int blocks = (int) (seconds * rate / block);
    juce::MidiBuffer none;
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
        p.processBlock (buffer, none);
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return elapsed / (blocks * block / rate);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const double seconds = argc > 1 ? std::atof (argv[1]) : 3.0;
    const auto scratch = juce::File::createTempFile ("td-bench-settings");
    scratch.createDirectory();
    setenv ("TD_SETTINGS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    setenv ("TD_PRESETS_DIR", scratch.getChildFile ("Presets").getFullPathName().toRawUTF8(), 1);
    const auto sample = makeSample();

    const char* models[] = { "Classic", "Geometric", "Arithmetic", "Modulation", "Split String", "Resynthesis" };
    const char* filters[] = { "TeeBee", "Bypass", "BPF", "Ladder", "HPF", "Formant", "Notch", "Comb" };
    std::printf ("24 voices, Quality 512, 48 kHz, %d-sample blocks: real-time factor (1.0 = one full core)\n", block);
    std::printf ("%-13s", "");
    for (auto* f : filters)
        std::printf ("%9s", f);
    std::printf ("\n");
    for (int m = 0; m < 6; ++m)
    {
        std::printf ("%-13s", models[m]);
        for (int f = 0; f < 8; ++f)
        {
            std::printf ("%9.3f", runCase ((OscillatorType) m, f, seconds, sample));
            std::fflush (stdout);
        }
        std::printf ("\n");
    }
    sample.deleteFile();
    scratch.deleteRecursively();
    return 0;
}

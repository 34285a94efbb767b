#pragma once
// The source sample of the "Kalimba" factory preset, made here rather than recorded: a struck
// metal tine is a handful of inharmonic bending modes, each dying away faster the higher it is,
// over a short click of the thumb. Rendered at C5, which its file name also says, so that the
// analysis takes C5 as its root.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace tormeldrizzek
{
inline constexpr double kalimbaSampleRate = 48000.0;
inline constexpr double kalimbaFundamentalHz = 523.2511306011972; // C5
inline constexpr const char* kalimbaSampleFileName = "Kalimba C5.wav";

inline std::vector<float> synthesiseKalimba()
{
    struct Mode
    {
        double ratio; // to the fundamental
        double amplitude;
        double decaySeconds; // time constant of the exponential decay
    };
    // A clamped tine's bending modes sit near 1, 6.27 and 17.5 times the fundamental; the
    // body adds a weak octave. The fundamental rings longest.
    const Mode modes[] = {
        { 1.0, 1.0, 0.55 },
        { 2.0, 0.06, 0.25 },
        { 6.27, 0.32, 0.09 },
        { 17.55, 0.12, 0.025 },
    };
    const double seconds = 1.2;
    const int count = (int) (seconds * kalimbaSampleRate);
    std::vector<float> samples((size_t) count, 0.0f);
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < count; ++i)
    {
        const double t = i / kalimbaSampleRate;
        // A 2 ms rise keeps the strike from starting on a step.
        const double onset = std::min(1.0, t / 0.002);
        double x = 0.0;
        for (const auto& m : modes)
            x += m.amplitude * std::exp(-t / m.decaySeconds) * std::sin(twoPi * m.ratio * kalimbaFundamentalHz * t);
        // The last 50 ms fade to silence so the file ends cleanly.
        const double tail = std::min(1.0, (seconds - t) / 0.05);
        samples[(size_t) i] = (float) (0.5 * onset * tail * x);
    }
    return samples;
}

// Writes the sample as a 24-bit mono WAV; false when the file cannot be written.
inline bool writeKalimbaSample(const juce::File& file)
{
    const auto samples = synthesiseKalimba();
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream(file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), kalimbaSampleRate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays(channels, 1, (int) samples.size());
}
} // namespace tormeldrizzek

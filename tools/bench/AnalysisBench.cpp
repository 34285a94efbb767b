// Times the whole analysis of a 20-second, 48 kHz sample: reading, fundamental detection, both
// spectral passes, normalisation and encoding. The target is at most 1.5 s on one core for the
// default settings (FFT 2048, Hann). Prints one line per setting; asserts nothing.
#include "resynthesis/ResynthesisAnalyser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// A 220 Hz tone with twelve harmonics, a slow vibrato and a decaying envelope, so that peaks
// move between frames as in a real sample.
bool writeSample(const juce::File& file, double rate, double seconds)
{
    // At 48 kHz for 20 s this is 960000 samples; rounding keeps a non-integral product from losing
    // its last sample.
    const auto count = (int) std::lround(rate * seconds);
    juce::AudioBuffer<float> buffer(1, count);
    auto* x = buffer.getWritePointer(0);
    double phase = 0.0;
    for (int n = 0; n < count; ++n)
    {
        const double t = n / rate;
        // A 5 Hz vibrato of ±0.3 %, so the fundamental swings between about 219.34 and 220.66 Hz.
        const double f0 = 220.0 * (1.0 + 0.003 * std::sin(2.0 * M_PI * 5.0 * t));
        // The phase is summed from each sample's frequency, so the vibrato stays continuous;
        // sin(2π·f0·t) would jump as f0 changes.
        phase += 2.0 * M_PI * f0 / rate;
        double v = 0.0;
        for (int k = 1; k <= 12; ++k)
            v += std::sin(k * phase) * 0.4 / k;
        // The envelope exp(-t / 8) falls to about 0.08 by the end at t = 20 s.
        x[n] = (float) (v * std::exp(-t / 8.0));
    }
    juce::WavAudioFormat wav;
    // The old file is removed so that the stream starts from an empty file.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // On success the writer owns the stream, so it is released here; if creation fails, the
    // unique_ptr still deletes it.
    stream.release();
    return writer->writeFromAudioSampleBuffer(buffer, 0, count);
}
} // namespace

int main()
{
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("td-analysis-bench", ".wav", false);
    if (!writeSample(file, 48000.0, 20.0))
    {
        std::printf("could not write the benchmark sample\n");
        return 1;
    }

    struct Setting
    {
        int fftSize;
        ResynthesisWindow window;
        const char* name;
    };
    const Setting settings[] = { { 2048, ResynthesisWindow::hann, "fft 2048 hann (default)" },
                                 { 1024, ResynthesisWindow::hann, "fft 1024 hann" },
                                 { 8192, ResynthesisWindow::hamming, "fft 8192 hamming" },
                                 { 65536, ResynthesisWindow::hann, "fft 65536 hann" } };
    constexpr int runs = 3;
    for (const auto& s : settings)
    {
        // Keeping the fastest of the runs, since other load on the machine only adds time.
        double best = 1e9;
        size_t peaks = 0, bytes = 0;
        for (int r = 0; r < runs; ++r)
        {
            // A fresh flag each run that is never set, so every analysis runs to its end; progress
            // is not read.
            std::atomic<bool> cancel{ false };
            std::atomic<float> progress{ 0.0f };
            const auto start = std::chrono::steady_clock::now();
            auto result = analyseResynthesisFile({ file, s.fftSize, s.window, 0.0 }, cancel, progress);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // On failure the temporary sample is deleted before exiting with 1.
            if (result.analysis == nullptr)
            {
                std::printf("%s: failed: %s\n", s.name, result.error.toRawUTF8());
                file.deleteFile();
                return 1;
            }
            best = std::min(best, seconds);
            // Taken from the last run; every run uses the same input and setting.
            peaks = result.analysis->ratios.size();
            bytes = result.encoded.getSize();
        }
        // Only the 2048-point setting is checked against the 1.5 s target.
        std::printf("analysis of 20 s at 48 kHz, %-24s best of %d: %.3f s (%zu peaks, %zu bytes stored)%s\n", s.name,
                    runs, best, peaks, bytes,
                    s.fftSize == 2048 ? (best <= 1.5 ? "  [target 1.5 s: met]" : "  [target 1.5 s: MISSED]") : "");
    }
    file.deleteFile();
    return 0;
}

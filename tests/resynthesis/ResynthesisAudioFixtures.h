#pragma once
#include "support/TempFolder.h"
// Audio files for the resynthesis tests, written by the tests themselves with JUCE's writers.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tormeldrizzek::fixtures
{
constexpr double twoPi = 6.283185307179586;
// A telephone recording's rate and the detector's frames on it: 46 ms, a quarter of one apart.
constexpr double telephoneRate = 8000.0;
constexpr int telephoneFrameLength = 372;
constexpr int telephoneHop = 93;

// A folder that lives as long as the test.
struct TempFolder : testsupport::TempFolder
{
    TempFolder() : testsupport::TempFolder("td-resynthesis-test") {}
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
};

// Sum of sines: harmonics[k] is the amplitude of partial k + 1 of f0 (0 to skip one).
inline std::vector<float> harmonicTone(double f0, const std::vector<double>& harmonics, double seconds, double rate)
{
    std::vector<float> x((size_t) std::llround(seconds * rate));
    for (size_t n = 0; n < x.size(); ++n)
    {
        double v = 0.0;
        for (size_t k = 0; k < harmonics.size(); ++k)
            v += harmonics[k] * std::sin(twoPi * f0 * (double) (k + 1) * (double) n / rate);
        x[n] = (float) v;
    }
    return x;
}

// The harmonics of f0 within lowHz..highHz (a telephone keeps 300 to 3400 Hz), harmonic k (from 1)
// at amplitude(k).
template <typename Amplitude>
std::vector<float> bandTone(double f0, double lowHz, double highHz, const Amplitude& amplitude, double seconds,
                            double rate)
{
    std::vector<double> harmonics;
    for (int k = 1; k * f0 <= highHz; ++k)
        harmonics.push_back(k * f0 < lowHz ? 0.0 : amplitude(k));
    return harmonicTone(f0, harmonics, seconds, rate);
}

inline std::unique_ptr<juce::AudioFormat> formatFor(const juce::String& extension)
{
    const auto e = extension.toLowerCase();
    if (e == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (e == ".aif" || e == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (e == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (e == ".ogg")
        return std::make_unique<juce::OggVorbisAudioFormat>();
    return nullptr;
}

// Writes the channels (all of one length) in the format the file's extension names. WAV and
// AIFF take 32-bit float when bits is 32, else integers of that size; FLAC 24 bits; Ogg its
// highest quality.
inline bool writeAudio(const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                       int bits = 24)
{
    auto format = formatFor(file.getFileExtension());
    if (format == nullptr || channels.empty())
        return false;
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    const bool ogg = file.hasFileExtension("ogg");
    const bool flac = file.hasFileExtension("flac");
    const int quality = ogg ? format->getQualityOptions().size() - 1 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), rate, (unsigned) channels.size(), ogg ? 16 : (flac ? 24 : bits), {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back(c.data());
    return writer->writeFromFloatArrays(pointers.data(), (int) pointers.size(), (int) channels[0].size());
}

inline bool writeMono(const juce::File& file, const std::vector<float>& x, double rate, int bits = 24)
{
    return writeAudio(file, { x }, rate, bits);
}

// The folder of committed fixtures (made once by tools/fixtures/).
inline juce::File fixturesFolder()
{
    return juce::File(TD_TEST_FIXTURES_DIR).getChildFile("resynthesis");
}
} // namespace tormeldrizzek::fixtures

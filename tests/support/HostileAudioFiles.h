#pragma once
// Audio files a user may download or receive that no recording makes: written byte by byte, so
// that their headers and samples say exactly what each case needs, whatever a writer would allow.
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace tormeldrizzek::testsupport
{
// Half a second of a 220 Hz tone at 48 kHz in 16-bit steps (about -6 dBFS), or what `sample`
// gives for each index.
inline std::vector<short> sixteenBitTone(int frames = 24000, std::function<short(int)> sample = {})
{
    std::vector<short> out((std::size_t) frames);
    for (int i = 0; i < frames; ++i)
        out[(std::size_t) i] =
            sample ? sample(i) : (short) std::lround(16000.0 * std::sin(2.0 * M_PI * 220.0 * i / 48000.0));
    return out;
}

// A WAV of the given encoding (1 integer PCM, 3 float) and channels holding the interleaved
// sample bytes `data`.
inline juce::MemoryBlock wavOf(short formatTag, short bits, std::uint32_t rate, short channels,
                               const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    const int dataBytes = (int) data.getSize();
    out.write("RIFF", 4);
    out.writeInt(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(formatTag);
    out.writeShort(channels);
    out.writeInt((int) rate);
    out.writeInt((int) (rate * (std::uint32_t) channels * (std::uint32_t) bits / 8u));
    out.writeShort((short) (channels * bits / 8));
    out.writeShort(bits);
    out.write("data", 4);
    out.writeInt(dataBytes);
    out << data;
    return out.getMemoryBlock();
}

// A mono WAV of the given encoding (1 integer PCM, 3 float) holding the sample bytes `data`.
inline juce::MemoryBlock monoWav(short formatTag, short bits, std::uint32_t rate, const juce::MemoryBlock& data)
{
    return wavOf(formatTag, bits, rate, 1, data);
}

// A stereo 16-bit PCM WAV at 48 kHz holding the interleaved sample bytes `data`.
inline juce::MemoryBlock stereoWav(const juce::MemoryBlock& data)
{
    return wavOf(1, 16, 48000, 2, data);
}

// A mono 16-bit PCM WAV at `rate` holding `samples`.
inline juce::MemoryBlock sixteenBitWav(std::uint32_t rate, const std::vector<short>& samples)
{
    juce::MemoryOutputStream data;
    for (short s : samples)
        data.writeShort(s);
    return monoWav(1, 16, rate, data.getMemoryBlock());
}

// A mono 32-bit float WAV at 48 kHz holding `samples`.
inline juce::MemoryBlock floatWav(const std::vector<float>& samples)
{
    juce::MemoryOutputStream data;
    for (float s : samples)
        data.writeFloat(s);
    return monoWav(3, 32, 48000, data.getMemoryBlock());
}

// A mono 16-bit AIFF whose header gives `rate` (an 80-bit extended float; 0 is all zeros).
inline juce::MemoryBlock sixteenBitAiff(double rate, const std::vector<short>& samples)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian(1);
    comm.writeIntBigEndian((int) samples.size());
    comm.writeShortBigEndian(16);
    if (rate > 0.0)
    {
        const int exponent = (int) std::floor(std::log2(rate));
        const auto mantissa = (std::uint64_t) std::ldexp(rate, 63 - exponent);
        comm.writeShortBigEndian((short) (exponent + 16383));
        comm.writeInt64BigEndian((juce::int64) mantissa);
    }
    else
        comm.writeRepeatedByte(0, 10);

    juce::MemoryOutputStream out;
    const int soundBytes = 8 + (int) samples.size() * 2;
    out.write("FORM", 4);
    out.writeIntBigEndian(4 + 8 + (int) comm.getDataSize() + 8 + soundBytes);
    out.write("AIFF", 4);
    out.write("COMM", 4);
    out.writeIntBigEndian((int) comm.getDataSize());
    out << comm;
    out.write("SSND", 4);
    out.writeIntBigEndian(soundBytes);
    out.writeIntBigEndian(0);
    out.writeIntBigEndian(0);
    for (short s : samples)
        out.writeShortBigEndian(s);
    return out.getMemoryBlock();
}

// "Silence" as editors write it: one second at 48 kHz of 16-bit triangular dither reaching
// `steps` steps of the format (1 for sox's own +-1), from a fixed seed.
inline std::vector<short> ditheredSilence(int steps)
{
    juce::Random random(42);
    return sixteenBitTone(48000, [&random, steps](int) {
        return (short) juce::jlimit(-steps, steps, random.nextInt(steps + 1) - random.nextInt(steps + 1));
    });
}

// `samples` moved by `offset` steps: a DC offset.
inline std::vector<short> offsetBy(int offset, std::vector<short> samples)
{
    for (auto& s : samples)
        s = (short) juce::jlimit(-32768, 32767, s + offset);
    return samples;
}

// One file of a table: its name, its bytes, and the sentence its refusal gives (empty for a file
// that loads).
struct AudioCase
{
    juce::String name;
    juce::MemoryBlock bytes;
    juce::String refusal;
};

// The files that must be refused before they can replace a patch, each with its sentence.
inline std::vector<AudioCase> refusedAudioFiles()
{
    std::vector<float> huge(24000);
    for (std::size_t i = 0; i < huge.size(); ++i)
        huge[i] = (float) (3.0e38 * std::sin(2.0 * M_PI * 220.0 * (double) i / 48000.0));
    return {
        { "huge.wav", floatWav(huge), "Could not read huge.wav." },
        { "one-hertz.wav", sixteenBitWav(1, sixteenBitTone()), "Could not read one-hertz.wav." },
        { "zero-rate.aiff", sixteenBitAiff(0.0, sixteenBitTone()), "Could not read zero-rate.aiff." },
        { "dithered.wav", sixteenBitWav(48000, ditheredSilence(1)), "The file is silent." },
        { "dithered-twice.wav", sixteenBitWav(48000, ditheredSilence(2)), "The file is silent." },
        // Silent once the DC offset the analysis removes is gone.
        { "offset-dithered.wav", sixteenBitWav(48000, offsetBy(3000, ditheredSilence(1))), "The file is silent." },
        { "offset.wav", sixteenBitWav(48000, sixteenBitTone(48000, [](int) { return (short) 16000; })),
          "The file is silent." },
        { "one-sample.wav", sixteenBitWav(48000, { 16000 }), "The file is silent." },
        // Sound too short for the analysis to find a fundamental in.
        { "click-first.wav",
          sixteenBitWav(48000, sixteenBitTone(48000, [](int i) { return (short) (i == 0 ? 30000 : 0); })),
          "Could not determine the fundamental frequency of click-first.wav." },
        { "three-hundred-samples.wav", sixteenBitWav(48000, sixteenBitTone(300)),
          "Could not determine the fundamental frequency of three-hundred-samples.wav." },
    };
}

// Files that are sound and load: a whisper-like noise at -40 dBFS, a pianissimo tone at -60 dBFS,
// a tone on a DC offset, a click amid silence and a tone shorter than one analysis frame.
inline std::vector<AudioCase> quietAudioFiles()
{
    juce::Random random(7);
    const auto whisper = sixteenBitTone(
        48000, [&random](int) { return (short) std::lround(328.0 * (random.nextFloat() * 2.0f - 1.0f)); });
    const auto pianissimo = sixteenBitTone(
        48000, [](int i) { return (short) std::lround(32.8 * std::sin(2.0 * M_PI * 220.0 * i / 48000.0)); });
    return {
        { "whisper-40.wav", sixteenBitWav(48000, whisper), {} },
        { "pp-60.wav", sixteenBitWav(48000, pianissimo), {} },
        { "tone.aiff", sixteenBitAiff(48000.0, sixteenBitTone()), {} },
        // Short sounds and sound on a DC offset that the analysis takes.
        { "offset-tone.wav", sixteenBitWav(48000, offsetBy(8000, sixteenBitTone())), {} },
        { "click-amid.wav",
          sixteenBitWav(48000, sixteenBitTone(48000, [](int i) { return (short) (i == 24000 ? 30000 : 0); })),
          {} },
        { "shorter-than-a-frame.wav", sixteenBitWav(48000, sixteenBitTone(1000)), {} },
    };
}

inline juce::File writeCase(const juce::File& folder, const AudioCase& c)
{
    const auto file = folder.getChildFile(c.name);
    file.replaceWithData(c.bytes.getData(), c.bytes.getSize());
    return file;
}
} // namespace tormeldrizzek::testsupport

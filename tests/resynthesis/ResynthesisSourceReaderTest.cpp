#include "resynthesis/ResynthesisSourceReader.h"
#include "resynthesis/ResynthesisAnalyser.h"
#include "resynthesis/ResynthesisResampler.h"

#include "ResynthesisAudioFixtures.h"
#include "support/HostileAudioFiles.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

#include <sndfile.h>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
struct Read
{
    ResynthesisStepResult result;
    ResynthesisMonoSource source;
    juce::String error;
};

Read readFile(const juce::File& file, bool cancelled = false)
{
    std::atomic<bool> cancel{ cancelled };
    Read r;
    r.source.samples = { 1.0f };
    r.source.sampleRate = 7.0;
    r.source.truncated = true;
    r.result = readResynthesisSource(file, cancel, r.source, r.error);
    return r;
}

void expectEmpty(const ResynthesisMonoSource& s)
{
    EXPECT_TRUE(s.samples.empty());
    EXPECT_EQ(s.sampleRate, 0.0);
    EXPECT_FALSE(s.truncated);
}

// A hand-made 16-bit PCM WAV whose header fields can lie.
// Its samples alternate +-12000 unless `sample` (given the sample's index) says otherwise.
juce::MemoryBlock craftedWav(std::uint32_t rate, std::uint16_t channels, std::uint32_t claimedDataBytes,
                             int realDataBytes, std::function<short(int)> sample = {})
{
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    out.writeInt(36 + realDataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort((short) channels);
    out.writeInt((int) rate);
    out.writeInt((int) (rate * channels * 2u));
    out.writeShort((short) (channels * 2));
    out.writeShort(16);
    out.write("data", 4);
    out.writeInt((int) claimedDataBytes);
    for (int i = 0; i < realDataBytes / 2; ++i)
        out.writeShort(sample ? sample(i) : (short) ((i % 2 == 0) ? 12000 : -12000));
    return out.getMemoryBlock();
}
} // namespace

TEST(ResynthesisSourceReader, StereoIsAveragedAndCutAtTwentySeconds)
{
    TempFolder tmp;
    const double rate = 44100.0;
    const auto count = (size_t) (30 * rate);
    std::vector<float> left(count), right(count);
    for (size_t n = 0; n < count; ++n)
    {
        left[n] = 0.5f * (float) std::sin(twoPi * 440.0 * n / rate);
        right[n] = 0.25f;
    }
    const auto file = tmp.file("long.wav");
    ASSERT_TRUE(writeAudio(file, { left, right }, rate, 32));
    const auto r = readFile(file);
    ASSERT_EQ(r.result, ResynthesisStepResult::ok) << r.error;
    EXPECT_EQ(r.source.samples.size(), (size_t) std::floor(44100.0 * 20 + 0.5));
    EXPECT_EQ(r.source.sampleRate, 44100.0);
    EXPECT_TRUE(r.source.truncated);
    for (size_t n : { (size_t) 0, (size_t) 1000, (size_t) 500000, r.source.samples.size() - 1 })
        EXPECT_FLOAT_EQ(r.source.samples[n], (left[n] + right[n]) * 0.5f) << n;
}

// Channels of opposite polarity cancel in the mix; when the mix is far quieter than its channels
// (20 dB or more) the louder channel is read instead, so the file is neither silent nor reduced
// to what little the channels do not share.
TEST(ResynthesisSourceReader, CancellingChannelsReadTheLouderChannel)
{
    TempFolder tmp;
    const double rate = 48000.0;
    struct Case
    {
        const char* what;
        float leftGain, rightGain;
        bool leftIsRead; // otherwise the right channel; the mix when neither is
        bool mixIsRead;
    };
    const Case cases[] = {
        { "exactly opposite", 0.5f, -0.5f, true, false },
        { "opposite, right louder", -0.45f, 0.5f, false, false },
        { "mix 26 dB under the left", 0.5f, -0.45f, true, false },
        { "mix 14 dB under: still the mix", 0.5f, -0.3f, false, true },
        { "in phase", 0.5f, 0.4f, false, true },
    };
    for (const auto& c : cases)
    {
        const auto tone = harmonicTone(220.0, { 1.0, 0.3 }, 0.5, rate);
        std::vector<float> left(tone.size()), right(tone.size());
        for (size_t n = 0; n < tone.size(); ++n)
        {
            left[n] = c.leftGain * tone[n];
            right[n] = c.rightGain * tone[n];
        }
        const auto file = tmp.file("stereo.wav");
        ASSERT_TRUE(writeAudio(file, { left, right }, rate, 32));
        const auto r = readFile(file);
        ASSERT_EQ(r.result, ResynthesisStepResult::ok) << c.what << ": " << r.error;
        ASSERT_EQ(r.source.samples.size(), tone.size()) << c.what;
        for (size_t n : { (size_t) 10, (size_t) 1000, tone.size() - 1 })
        {
            const float expected = c.mixIsRead ? (left[n] + right[n]) * 0.5f : (c.leftIsRead ? left[n] : right[n]);
            EXPECT_FLOAT_EQ(r.source.samples[n], expected) << c.what << " at " << n;
        }
    }
}

TEST(ResynthesisSourceReader, ExactlyTwentySecondsIsNotTruncated)
{
    TempFolder tmp;
    const auto file = tmp.file("exact.wav");
    ASSERT_TRUE(writeMono(file, harmonicTone(220.0, { 0.5 }, 20.0, 22050.0), 22050.0));
    const auto r = readFile(file);
    ASSERT_EQ(r.result, ResynthesisStepResult::ok) << r.error;
    EXPECT_EQ(r.source.samples.size(), 441000u);
    EXPECT_FALSE(r.source.truncated);
    EXPECT_EQ(r.source.sampleRate, 22050.0) << "22.05 kHz is never resampled";
}

TEST(ResynthesisSourceReader, NinetySixKilohertzIsResampledKeepingItsLevel)
{
    TempFolder tmp;
    const auto file = tmp.file("hi.wav");
    ASSERT_TRUE(writeMono(file, std::vector<float>(96000, 0.5f), 96000.0, 32));
    const auto r = readFile(file);
    ASSERT_EQ(r.result, ResynthesisStepResult::ok) << r.error;
    EXPECT_EQ(r.source.sampleRate, 48000.0);
    ASSERT_EQ(r.source.samples.size(), 48000u);
    // All 32 taps lie inside the signal from output 8 (input 16 >= 15 taps back) up to
    // output 47991; there the constant must come out unchanged.
    for (size_t n = 8; n < 47992; ++n)
        ASSERT_NEAR(r.source.samples[n], 0.5f, 1e-5f) << n;
    // Near the ends the taps that fall outside still count in the weight sum, so the constant
    // comes out scaled by the share of the kernel that lies inside.
    auto edgeValue = [](long long j) {
        const double t = 2.0 * (double) j, fc = 21600.0 / 96000.0;
        double inside = 0.0, all = 0.0;
        for (int l = 0; l < 32; ++l)
        {
            const long long k = (long long) std::ceil(t) - 15 + l;
            const double d = t - (double) k, x = twoPi * fc * d;
            const double h = std::abs(d) < 1e-12 ? 2.0 * fc : 2.0 * fc * std::sin(x) / x;
            const double w = 0.42 - 0.5 * std::cos(twoPi * l / 31.0) + 0.08 * std::cos(2.0 * twoPi * l / 31.0);
            all += w * h;
            if (k >= 0 && k < 96000)
                inside += w * h;
        }
        return 0.5 * inside / all;
    };
    for (long long j : { 0LL, 1LL, 2LL, 47997LL, 47998LL, 47999LL })
    {
        EXPECT_GT(std::abs(edgeValue(j) - 0.5), 1e-4) << j;
        EXPECT_NEAR(r.source.samples[(size_t) j], edgeValue(j), 1e-6) << j;
    }
}

TEST(ResynthesisSourceReader, ResamplingKeepsAToneAndRemovesWhatLiesAboveTheCutOff)
{
    TempFolder tmp;
    const double rate = 96000.0;
    std::vector<float> x((size_t) rate);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = (float) (0.5 * std::sin(twoPi * 1000.0 * n / rate) + 0.5 * std::sin(twoPi * 30000.0 * n / rate));
    const auto file = tmp.file("mix.wav");
    ASSERT_TRUE(writeMono(file, x, rate, 32));
    const auto r = readFile(file);
    ASSERT_EQ(r.result, ResynthesisStepResult::ok) << r.error;
    const auto& y = r.source.samples;
    // 30 kHz would alias to 18 kHz at 48 kHz; the filter must take it well down.
    const float* mid = y.data() + 4000;
    const size_t len = 40000;
    EXPECT_NEAR(measure::toDb(measure::amplitudeAt(mid, len, 48000.0, 1000.0) / 0.5), 0.0, 0.1);
    EXPECT_LT(measure::toDb(measure::amplitudeAt(mid, len, 48000.0, 18000.0) / 0.5), -30.0);
}

TEST(ResynthesisSourceReader, FortyEightAndTwentyTwoKilohertzAreKeptAsRead)
{
    TempFolder tmp;
    for (double rate : { 48000.0, 22050.0 })
    {
        const auto x = harmonicTone(330.0, { 0.4, 0.2 }, 0.5, rate);
        const auto file = tmp.file("keep.wav");
        ASSERT_TRUE(writeMono(file, x, rate, 32));
        const auto r = readFile(file);
        ASSERT_EQ(r.result, ResynthesisStepResult::ok) << r.error;
        EXPECT_EQ(r.source.sampleRate, rate);
        ASSERT_EQ(r.source.samples.size(), x.size());
        for (size_t n = 0; n < x.size(); n += 97)
            ASSERT_FLOAT_EQ(r.source.samples[n], x[n]);
    }
}

TEST(ResynthesisSourceReader, SilentAndEmptyFilesAreRefused)
{
    TempFolder tmp;
    const auto quiet = tmp.file("quiet.wav");
    ASSERT_TRUE(writeMono(quiet, std::vector<float>(48000, 9e-6f), 48000.0, 32));
    const auto empty = tmp.file("empty.wav");
    ASSERT_TRUE(writeMono(empty, {}, 48000.0, 32));
    // The dither of 16-bit "silence" (about -84 dBFS at most) is no sound either.
    const auto level = tmp.file("level.wav");
    ASSERT_TRUE(writeMono(level, std::vector<float>(48000, 2.0f / 32768.0f), 48000.0, 32));
    for (const auto& file : { quiet, empty, level })
    {
        const auto r = readFile(file);
        EXPECT_EQ(r.result, ResynthesisStepResult::failed) << file.getFileName();
        EXPECT_EQ(r.error, "The file is silent.");
        expectEmpty(r.source);
    }
    // Just above the threshold is sound (around its mean, as the analysis sees it: a constant
    // value is an offset, not sound).
    const auto faint = tmp.file("faint.wav");
    std::vector<float> faintSamples(4800, 2.5f / 32768.0f);
    for (size_t i = 1; i < faintSamples.size(); i += 2)
        faintSamples[i] = -faintSamples[i];
    ASSERT_TRUE(writeMono(faint, faintSamples, 48000.0, 32));
    EXPECT_EQ(readFile(faint).result, ResynthesisStepResult::ok);
}

// Files no recording makes (samples near the float limit, a rate of 1 Hz, an AIFF rate of 0),
// dithered "silence", silence on a DC offset and sounds too short to analyse are refused by the
// check made before a load with the sentence the reader or the analysis would give later; the
// reader refuses its own cases with that sentence. Quiet recordings, a tone on an offset and
// short sounds the analysis takes read and pass the check.
TEST(ResynthesisSourceReader, HostileAndDitheredFilesAreRefusedAndQuietOnesRead)
{
    TempFolder tmp;
    auto cases = testsupport::refusedAudioFiles();
    for (auto& c : testsupport::quietAudioFiles())
        cases.push_back(std::move(c));
    for (const auto& c : cases)
    {
        const auto file = testsupport::writeCase(tmp.folder, c);
        const auto r = readFile(file);
        juce::String checkError;
        const bool analyses = resynthesisFileAnalyses(file, checkError);
        if (c.refusal.isEmpty())
        {
            EXPECT_EQ(r.result, ResynthesisStepResult::ok) << c.name << ": " << r.error;
            EXPECT_TRUE(analyses) << c.name << ": " << checkError;
            continue;
        }
        EXPECT_FALSE(analyses) << c.name;
        EXPECT_EQ(checkError, c.refusal) << c.name;
        const bool readerRefuses = c.refusal.startsWith("Could not read") || c.refusal == "The file is silent.";
        if (!readerRefuses)
        {
            EXPECT_EQ(r.result, ResynthesisStepResult::ok) << c.name << ": " << r.error;
            continue;
        }
        EXPECT_EQ(r.result, ResynthesisStepResult::failed) << c.name;
        EXPECT_EQ(r.error, c.refusal) << c.name;
        expectEmpty(r.source);
    }

    // A stereo file whose channels cancel in the mix is read from its louder channel, and is
    // silent when that channel is only an offset; one whose mix holds the tone is sound. The
    // check and the reader agree on both.
    const auto tone = testsupport::sixteenBitTone();
    for (const bool offsetIsLouder : { true, false })
    {
        juce::MemoryOutputStream data;
        for (std::size_t i = 0; i < tone.size(); ++i)
        {
            data.writeShort(offsetIsLouder ? (short) 16000 : (short) (tone[i] / 2 - 8000));
            data.writeShort(offsetIsLouder ? (short) (tone[i] / 64 - 15900) : (short) 8000);
        }
        const auto file = tmp.file(offsetIsLouder ? "offset-louder.wav" : "tone-in-mix.wav");
        const auto bytes = testsupport::stereoWav(data.getMemoryBlock());
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        juce::String checkError;
        const bool analyses = resynthesisFileAnalyses(file, checkError);
        const auto r = readFile(file);
        EXPECT_EQ(analyses, r.result == ResynthesisStepResult::ok) << file.getFileName() << ": " << checkError;
        EXPECT_EQ(r.result, offsetIsLouder ? ResynthesisStepResult::failed : ResynthesisStepResult::ok)
            << file.getFileName();
    }

    // A value out of all reason later in a file that starts as sound spoils it too.
    std::vector<float> spoiled(48000, 0.0f);
    for (std::size_t i = 0; i < spoiled.size(); ++i)
        spoiled[i] = 0.5f * std::sin(6.2831853f * 220.0f * (float) i / 48000.0f);
    spoiled[40000] = 3.0e38f;
    const auto late = tmp.file("late-damage.wav");
    const auto bytes = testsupport::floatWav(spoiled);
    ASSERT_TRUE(late.replaceWithData(bytes.getData(), bytes.getSize()));
    const auto r = readFile(late);
    EXPECT_EQ(r.result, ResynthesisStepResult::failed);
    EXPECT_EQ(r.error, "Could not read late-damage.wav.");
}

TEST(ResynthesisSourceReader, UnreadableFilesNameThemselvesWithoutTheirFolder)
{
    TempFolder tmp;
    const auto text = tmp.file("notes.wav");
    ASSERT_TRUE(text.replaceWithText("This is not audio at all, just some text in a file."));
    const auto missing = tmp.file("missing.flac");
    const auto folder = tmp.file("folder.wav");
    ASSERT_TRUE(folder.createDirectory());
    for (const auto& file : { text, missing, folder })
    {
        const auto r = readFile(file);
        EXPECT_EQ(r.result, ResynthesisStepResult::failed);
        EXPECT_EQ(r.error, "Could not read " + file.getFileName() + ".");
        expectEmpty(r.source);
    }
}

TEST(ResynthesisSourceReader, HeaderValuesAreOutsideInput)
{
    TempFolder tmp;
    struct Case
    {
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels;
    };
    const Case refused[] = {
        { "fast.wav", 1000000, 1 },
        { "zero-rate.wav", 0, 1 },
        { "many-channels.wav", 48000, 4000 },
    };
    for (const auto& c : refused)
    {
        const auto file = tmp.file(c.name);
        ASSERT_TRUE(file.replaceWithData(craftedWav(c.rate, c.channels, 4096, 4096).getData(), 4096 + 44));
        const auto r = readFile(file);
        EXPECT_EQ(r.result, ResynthesisStepResult::failed) << c.name;
        EXPECT_EQ(r.error, juce::String("Could not read ") + c.name + ".");
        expectEmpty(r.source);
    }

    // A data chunk that claims 4 GB in a file of a few kilobytes reads what is there, within the
    // 20-second cap, and does not take the host down.
    const auto liar = tmp.file("liar.wav");
    const auto block = craftedWav(48000, 1, 0xFFFFFFF0u, 8192);
    ASSERT_TRUE(liar.replaceWithData(block.getData(), block.getSize()));
    const auto r = readFile(liar);
    if (r.result == ResynthesisStepResult::ok)
        EXPECT_LE(r.source.samples.size(), 960000u);
    else
        EXPECT_FALSE(r.error.isEmpty());
}

TEST(ResynthesisSourceReader, AllFormatsReadTheSameTone)
{
    TempFolder tmp;
    const double rate = 44100.0;
    const auto tone = harmonicTone(440.0, { 0.5 }, 1.0, rate);
    std::vector<juce::File> files;
    for (const char* name : { "tone.wav", "tone.aif", "tone.aiff", "tone.flac", "tone.ogg" })
    {
        files.push_back(tmp.file(name));
        ASSERT_TRUE(writeMono(files.back(), tone, rate, 24)) << name;
    }
    files.push_back(fixturesFolder().getChildFile("tone440.mp3"));
    ASSERT_TRUE(files.back().existsAsFile());

    for (const auto& file : files)
    {
        const auto r = readFile(file);
        ASSERT_EQ(r.result, ResynthesisStepResult::ok) << file.getFileName() << ": " << r.error;
        EXPECT_EQ(r.source.sampleRate, rate) << file.getFileName();
        // Encoders may add a little delay and padding (MP3 about a thousand samples).
        EXPECT_NEAR((double) r.source.samples.size(), rate, 3000.0) << file.getFileName();
        const float* mid = r.source.samples.data() + 8000;
        const size_t len = 11025;
        EXPECT_NEAR(measure::peakFrequency(mid, len, rate, 300.0, 600.0), 440.0, 0.5) << file.getFileName();
        // Lossless formats within a hundredth of a dB; Ogg and the 64 kb/s MP3 within 0.6 dB.
        const bool lossy = file.hasFileExtension("ogg;mp3");
        EXPECT_NEAR(measure::toDb(measure::amplitudeAt(mid, len, rate, 440.0) / 0.5), 0.0, lossy ? 0.6 : 0.01)
            << file.getFileName();
    }
}

TEST(ResynthesisSourceReader, CancellationStopsBeforeTheNextBlockWithoutText)
{
    TempFolder tmp;
    const auto file = tmp.file("tone.wav");
    ASSERT_TRUE(writeMono(file, harmonicTone(220.0, { 0.5 }, 2.0, 96000.0), 96000.0));
    const auto r = readFile(file, true);
    EXPECT_EQ(r.result, ResynthesisStepResult::cancelled);
    EXPECT_TRUE(r.error.isEmpty());
    expectEmpty(r.source);
}

TEST(ResynthesisSourceReader, CancellationReachesTheResampler)
{
    // The resampler is the longest step of a read that cannot wait for the next block: it reads
    // the flag itself.
    const std::vector<float> in(192000 * 2, 0.25f);
    std::vector<float> out{ 1.0f };
    std::atomic<bool> cancel{ true };
    EXPECT_FALSE(resampleTo48k(in, 192000.0, cancel, out));
    EXPECT_TRUE(out.empty());

    cancel.store(false);
    ASSERT_TRUE(resampleTo48k(in, 192000.0, cancel, out));
    EXPECT_EQ(out.size(), 96000u);
    EXPECT_NEAR(out[48000], 0.25f, 1e-6f);
}

namespace
{
// A second of a 440 Hz sine at amplitude 0.5 in the given libsndfile format, or false when the
// library cannot write it (MP3 goes through its LAME encoder).
bool writeEncoded(const juce::File& file, int format, int rate, double seconds = 1.0)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    if (sf_format_check(&info) == 0)
        return false;
    SNDFILE* out = sf_open(file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    std::vector<float> x((size_t) std::llround(seconds * rate));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = 0.5f * (float) std::sin(twoPi * 440.0 * (double) n / rate);
    const auto written = sf_writef_float(out, x.data(), (sf_count_t) x.size());
    sf_close(out);
    return written == (sf_count_t) x.size();
}

void expectToneAtPitch(const ResynthesisMonoSource& s, double rate, double toleranceDb, const juce::String& what)
{
    EXPECT_EQ(s.sampleRate, rate) << what;
    const size_t skip = s.samples.size() / 8, len = s.samples.size() - 2 * skip;
    EXPECT_NEAR(measure::peakFrequency(s.samples.data() + skip, len, rate, 300.0, 600.0), 440.0, 0.5) << what;
    EXPECT_NEAR(measure::toDb(measure::amplitudeAt(s.samples.data() + skip, len, rate, 440.0) / 0.5), 0.0, toleranceDb)
        << what;
}
} // namespace

// The encodings people drop on the window: companded and 64-bit float WAV, AIFC, Opus, AU, Wave64,
// CAF, and MP3 of
// every MPEG version (MPEG-2 at 16, 22.05 and 24 kHz and MPEG-2.5 at 8 and 11.025 kHz hold most
// speech recordings).
TEST(ResynthesisSourceReader, EveryCommonEncodingReadsAtPitch)
{
    TempFolder tmp;
    const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    struct Case
    {
        const char* name;
        int format, rate;
        double toleranceDb, lengthTolerance;
    };
    const Case cases[] = {
        { "mulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 0.1, 0 },
        { "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 0.1, 0 },
        { "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 44100, 0.01, 0 },
        { "adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 0.3, 1024 },
        { "ulaw.aifc", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 22050, 0.1, 0 },
        { "float.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 48000, 0.01, 0 },
        { "opus.ogg", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 0.6, 1024 },
        { "tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 0.6, 1024 },
        { "pcm.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 44100, 0.01, 0 },
        { "pcm.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 44100, 0.01, 0 },
        { "float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 48000, 0.01, 0 },
        { "mpeg25-8k.mp3", mp3, 8000, 1.0, 1152 },
        { "mpeg25-11k.mp3", mp3, 11025, 1.0, 1152 },
        { "mpeg2-16k.mp3", mp3, 16000, 1.0, 1152 },
        { "mpeg2-22k.mp3", mp3, 22050, 1.0, 1152 },
        { "mpeg2-24k.mp3", mp3, 24000, 1.0, 1152 },
        { "mpeg1-32k.mp3", mp3, 32000, 1.0, 1152 },
    };
    for (const auto& c : cases)
    {
        const auto file = tmp.file(c.name);
        ASSERT_TRUE(writeEncoded(file, c.format, c.rate)) << c.name;
        const auto r = readFile(file);
        ASSERT_EQ(r.result, ResynthesisStepResult::ok) << c.name << ": " << r.error;
        EXPECT_NEAR((double) r.source.samples.size(), (double) c.rate, c.lengthTolerance) << c.name;
        expectToneAtPitch(r.source, c.rate, c.toleranceDb, c.name);
    }
}

// A file cut short reads as far as its data goes, whatever its header promised.
TEST(ResynthesisSourceReader, FilesCutShortReadWhatTheyHold)
{
    TempFolder tmp;
    const auto whole = tmp.file("whole.mp3");
    ASSERT_TRUE(writeEncoded(whole, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 2.0));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(whole.loadFileAsData(bytes));
    const auto cut = tmp.file("cut.mp3");
    ASSERT_TRUE(cut.replaceWithData(bytes.getData(), bytes.getSize() / 2));
    const auto r = readFile(cut);
    ASSERT_EQ(r.result, ResynthesisStepResult::ok) << r.error;
    // About half of the two seconds (the bit rate varies a little along the tone).
    EXPECT_GT(r.source.samples.size(), (size_t) (0.7 * 22050));
    EXPECT_LT(r.source.samples.size(), (size_t) (1.3 * 22050));
    EXPECT_FALSE(r.source.truncated);
    expectToneAtPitch(r.source, 22050.0, 1.0, "cut mp3");

    // WAV data chunks claiming all of 4 GB, or twice what follows: the real samples and not one
    // more (no padding with silence up to the 20-second cap).
    for (std::uint32_t claim : { 0xFFFFFFFFu, 2u * 48000u * 2u })
    {
        const auto liar = tmp.file("liar.wav");
        const auto block = craftedWav(48000, 1, claim, 48000 * 2);
        ASSERT_TRUE(liar.replaceWithData(block.getData(), block.getSize()));
        const auto lie = readFile(liar);
        ASSERT_EQ(lie.result, ResynthesisStepResult::ok) << lie.error;
        EXPECT_EQ(lie.source.samples.size(), 48000u) << claim;
        EXPECT_FALSE(lie.source.truncated);
    }
}

// The reader takes any stream too; the format is known by its bytes, not a name.
TEST(ResynthesisSourceReader, StreamsReadLikeFilesAndNameThemselvesInErrors)
{
    TempFolder tmp;
    const auto file = tmp.file("tone.flac");
    ASSERT_TRUE(writeMono(file, harmonicTone(440.0, { 0.5 }, 1.0, 44100.0), 44100.0));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    std::atomic<bool> cancel{ false };
    ResynthesisMonoSource source;
    juce::String error;
    juce::MemoryInputStream stream(bytes, false);
    ASSERT_EQ(readResynthesisStream(stream, "dropped", cancel, source, error), ResynthesisStepResult::ok) << error;
    expectToneAtPitch(source, 44100.0, 0.01, "stream");

    juce::MemoryInputStream junk("not audio", 9, false);
    EXPECT_EQ(readResynthesisStream(junk, "dropped", cancel, source, error), ResynthesisStepResult::failed);
    EXPECT_EQ(error, "Could not read dropped.");
    EXPECT_TRUE(source.samples.empty());
}

// A stream that counts the reads that reach it.
class CountingStream : public juce::InputStream
{
public:
    CountingStream(const void* data, size_t size) : inner(data, size, false) {}
    juce::int64 getTotalLength() override { return inner.getTotalLength(); }
    bool isExhausted() override { return inner.isExhausted(); }
    int read(void* destination, int bytes) override
    {
        ++reads;
        return inner.read(destination, bytes);
    }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition(juce::int64 position) override { return inner.setPosition(position); }

    int reads = 0;

private:
    juce::MemoryInputStream inner;
};

// An AIFF header whose chunk sizes claim far more than the file holds keeps the decoder asking
// for bytes past the end; none of those requests may reach the stream (on a file each is a
// system call, and there were thousands). Every read that does reach it gets at least a byte.
TEST(ResynthesisSourceReader, ReadsPastTheEndNeverReachTheStream)
{
    const unsigned char damagedAiff[] = { 0x46, 0x4f, 0x52, 0x4d, 0x00, 0x00, 0x12, 0xfd, 0x41, 0x49, 0x46,
                                          0x46, 0x43, 0x4f, 0x4d, 0x54, 0x4d, 0x5d, 0x01, 0x00, 0x60, 0x60,
                                          0x00, 0x05, 0xe6, 0x68, 0x30, 0x31, 0x19, 0xe6, 0x68, 0x34, 0x1e };
    CountingStream stream(damagedAiff, sizeof damagedAiff);
    std::atomic<bool> cancel{ false };
    ResynthesisMonoSource source;
    juce::String error;
    EXPECT_EQ(readResynthesisStream(stream, "damaged.aiff", cancel, source, error), ResynthesisStepResult::failed);
    EXPECT_EQ(error, "Could not read damaged.aiff.");
    EXPECT_LE(stream.reads, (int) sizeof damagedAiff);
}

// Inputs that once kept the audio fuzzer busy for seconds each, reading past their end (the
// fuzzer's first byte chose how the rest was delivered). Each now reads within its bytes, and
// ends as any read does: refused with a sentence, or at most 20 seconds at 48 kHz.
TEST(ResynthesisSourceReader, KeptFuzzInputsReadWithinTheirBytes)
{
    const juce::File folder(juce::String(TD_TEST_FIXTURES_DIR) + "/fuzz/audio");
    const auto inputs = folder.findChildFiles(juce::File::findFiles, false);
    ASSERT_FALSE(inputs.isEmpty());
    for (const auto& file : inputs)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        ASSERT_GT(data.getSize(), 1u);
        const auto* audio = static_cast<const char*>(data.getData()) + 1;
        const auto size = data.getSize() - 1;
        CountingStream stream(audio, size);
        std::atomic<bool> cancel{ false };
        ResynthesisMonoSource source;
        juce::String error;
        const auto result = readResynthesisStream(stream, "kept", cancel, source, error);
        EXPECT_LE(stream.reads, (int) size) << file.getFileName();
        EXPECT_EQ(result == ResynthesisStepResult::ok, error.isEmpty()) << file.getFileName();
        EXPECT_LE(source.samples.size(), 960000u) << file.getFileName();
    }
}

// Many channels are read in shorter blocks (so that no read needs megabytes), and every frame
// still arrives, averaged: 256 channels at half scale, across many blocks and a partial last one.
TEST(ResynthesisSourceReader, ManyChannelsReadEveryFrameAveraged)
{
    TempFolder tmp;
    const int channels = 256, frames = 1000;
    const int dataBytes = channels * frames * 2;
    const auto wav = craftedWav(48000, (std::uint16_t) channels, (std::uint32_t) dataBytes, dataBytes, [](int i) {
        // Average 0.375 with a sign that alternates from frame to frame: sound, not an offset.
        const short magnitude = (i % channels) < channels / 2 ? 16384 : 8192;
        return (short) ((i / channels) % 2 == 0 ? magnitude : -magnitude);
    });
    const auto file = tmp.file("many.wav");
    ASSERT_TRUE(file.replaceWithData(wav.getData(), wav.getSize()));
    const auto r = readFile(file);
    ASSERT_EQ(r.result, ResynthesisStepResult::ok) << r.error;
    ASSERT_EQ(r.source.samples.size(), (size_t) frames);
    for (int f = 0; f < frames; ++f)
        ASSERT_FLOAT_EQ(r.source.samples[(size_t) f], f % 2 == 0 ? 0.375f : -0.375f);
}

#include "resynthesis/ResynthesisSourceReader.h"

#include "resynthesis/ResynthesisAudioDecoder.h"
#include "resynthesis/ResynthesisResampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace tormeldrizzek
{
namespace
{
constexpr double capSeconds = 20.0;
constexpr int blockSamples = 8192;
// A block holds at most this many values: a header claiming many channels must not make each
// read allocate and clear megabytes its data may never fill. Mono and stereo keep whole blocks.
constexpr int blockValues = 2 * blockSamples;
constexpr double maxUnresampledRate = 48000.0;
// A mix 20 dB or more under its loudest channel is read from that channel alone.
constexpr double cancellingMixRatio = 100.0;
// A file header is outside input: rates and channel counts beyond these are refused as
// unreadable rather than trusted with the buffers they would size. The lowest rate holds every
// fundamental the analysis can take below its Nyquist frequency; no recording is made at less
// (telephone audio has 8 kHz), while a damaged header gives 1 Hz (the library reads an AIFF rate
// of 0 as that).
constexpr double lowestRate = 2.0 * resynthesisHighestRootHz;
constexpr double highestRate = 768000.0;
constexpr int maxChannels = 256;
// Audio lies within +-1 and a float file may overshoot that, but never by 120 dB: a value beyond
// this is a damaged or hostile file, not a sample, and the analysis's sums would overflow on it.
constexpr float loudestReadableSample = 1.0e6f;
// No codec here makes more than this many frames of a byte at the rates it is used with
// (low-rate MP3 is near 20, Vorbis and FLAC more only for silence), so reserving this much per
// byte of input rarely needs a second allocation, and a header's claim cannot reserve more.
constexpr std::int64_t reservedFramesPerByte = 8;

void empty(ResynthesisMonoSource& out)
{
    out.samples.clear();
    out.samples.shrink_to_fit();
    out.sampleRate = 0.0;
    out.truncated = false;
}

enum class ReadOutcome
{
    ok,
    cancelled,
    unreadable
};

enum class SampleLevel
{
    silent,
    sound,
    unreadable
};

// NaN and infinity read as silence (the mix takes them as 0), as a few damaged samples do not
// spoil a recording; a finite value far outside audio's range spoils the whole file.
SampleLevel levelOf(float value) noexcept
{
    if (!std::isfinite(value))
        return SampleLevel::silent;
    const float magnitude = std::abs(value);
    if (magnitude > loudestReadableSample)
        return SampleLevel::unreadable;
    return magnitude > resynthesisSilentPeak ? SampleLevel::sound : SampleLevel::silent;
}

bool hasUsableHeader(const ResynthesisAudioDecoder& decoder)
{
    const double rate = decoder.getSampleRate();
    const int channels = decoder.getChannelCount();
    return decoder.isOpen() && std::isfinite(rate) && rate >= lowestRate && rate <= highestRate && channels >= 1
           && channels <= maxChannels;
}

std::unique_ptr<juce::FileInputStream> openFile(const juce::File& file)
{
    std::unique_ptr<juce::FileInputStream> stream;
    if (file.existsAsFile())
        stream = std::make_unique<juce::FileInputStream>(file);
    if (stream == nullptr || !stream->openedOk())
        return nullptr;
    return stream;
}

// How loud the whole read was in each channel and in their mix (sums of squares).
struct ChannelPower
{
    std::vector<double> channels;
    double mix = 0.0;

    // The loudest channel when the mix is far quieter than it (channels that cancel, such as
    // opposite polarities), otherwise -1: the mix is what is heard.
    int channelToReadAlone() const
    {
        if (channels.size() < 2)
            return -1;
        const auto loudest = std::max_element(channels.begin(), channels.end());
        return mix * cancellingMixRatio < *loudest ? (int) (loudest - channels.begin()) : -1;
    }
};

// Reads the mix of every channel, or only `onlyChannel` when that is 0 or more; `power` (when
// given) receives the channels' and the mix's power.
ReadOutcome decode(juce::InputStream& stream, std::atomic<bool>& cancel, ResynthesisMonoSource& out, int onlyChannel,
                   ChannelPower* power)
{
    stream.setPosition(0);
    const std::int64_t inputBytes = std::max<std::int64_t>(0, stream.getTotalLength());
    ResynthesisAudioDecoder decoder(stream);
    if (!hasUsableHeader(decoder))
        return ReadOutcome::unreadable;

    const double rate = decoder.getSampleRate();
    const int channels = decoder.getChannelCount();

    const auto cap = (std::int64_t) std::floor(rate * capSeconds + 0.5);
    out.sampleRate = rate;
    // The claimed length only sizes the first reservation, and only as far as the input could
    // hold it; the data decides how much is read.
    const std::int64_t claimed = decoder.getClaimedFrames() > 0 ? decoder.getClaimedFrames() : cap;
    out.samples.reserve((std::size_t) std::min({ cap, claimed, inputBytes * reservedFramesPerByte }));

    const int blockFrames = std::max(1, std::min(blockSamples, blockValues / channels));
    std::vector<float> interleaved((std::size_t) channels * (std::size_t) blockFrames);
    const float scale = 1.0f / (float) channels;
    if (power != nullptr)
        power->channels.assign((std::size_t) channels, 0.0);
    std::int64_t total = 0;
    while (total < cap)
    {
        if (cancel.load())
            return ReadOutcome::cancelled;
        const int want = (int) std::min<std::int64_t>(blockFrames, cap - total);
        const int got = decoder.read(interleaved.data(), want);
        if (got < 0)
        {
            // A damaged stretch ends the file where it starts; only a file with nothing
            // readable at all is refused.
            if (total == 0)
                return ReadOutcome::unreadable;
            break;
        }
        const auto values = (std::size_t) got * (std::size_t) channels;
        for (std::size_t i = 0; i < values; ++i)
            if (levelOf(interleaved[i]) == SampleLevel::unreadable)
                return ReadOutcome::unreadable;
        for (int i = 0; i < got; ++i)
        {
            const float* frame = interleaved.data() + (std::size_t) i * (std::size_t) channels;
            float value = 0.0f;
            if (onlyChannel >= 0)
                value = frame[onlyChannel];
            else
            {
                for (int ch = 0; ch < channels; ++ch)
                    value += frame[ch];
                value *= scale;
            }
            // A float file can hold NaN or infinity; the analysis (and the resampler's sums) must
            // only ever see numbers.
            value = std::isfinite(value) ? value : 0.0f;
            out.samples.push_back(value);
            if (power != nullptr)
            {
                power->mix += (double) value * value;
                for (int ch = 0; ch < channels; ++ch)
                    if (std::isfinite(frame[ch]))
                        power->channels[(std::size_t) ch] += (double) frame[ch] * frame[ch];
            }
        }
        total += got;
        if (got < want)
            break;
    }
    // Longer than the cap only when there really is a frame beyond it.
    out.truncated = total == cap && decoder.read(interleaved.data(), 1) == 1;
    return ReadOutcome::ok;
}
// Sound reaches beyond the silence threshold both from 0 and from its own mean.
bool isSound(float peak, float peakAroundItsMean) noexcept
{
    return peak > resynthesisSilentPeak && peakAroundItsMean > resynthesisSilentPeak;
}

float peakOf(const std::vector<float>& samples)
{
    float loudest = 0.0f;
    for (float s : samples)
        loudest = std::max(loudest, std::abs(s));
    return loudest;
}

// How far the samples reach from their mean, computed as the analysis removes it.
float peakAroundMean(const std::vector<float>& samples)
{
    const double mean = resynthesisSampleMean(samples);
    float loudest = 0.0f;
    for (float s : samples)
        loudest = std::max(loudest, std::abs((float) (s - mean)));
    return loudest;
}

// The range, mean and power of one signal as it is read, for telling sound from a DC offset
// without keeping the samples.
struct RunningLevel
{
    float lowest = std::numeric_limits<float>::max();
    float highest = std::numeric_limits<float>::lowest();
    double sum = 0.0;
    double power = 0.0;
    std::int64_t count = 0;

    void add(float value) noexcept
    {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        sum += value;
        power += (double) value * value;
        ++count;
    }
    // Beyond the silence threshold on both sides of any mean: sound, whatever the rest holds.
    bool spreadBeyondSilence() const noexcept { return count > 0 && highest - lowest > 2.0f * resynthesisSilentPeak; }
    float peak() const noexcept { return count == 0 ? 0.0f : std::max(std::abs(highest), std::abs(lowest)); }
    // As peakAroundMean() gives it for these samples.
    float peakAroundMean() const noexcept
    {
        if (count == 0)
            return 0.0f;
        const double mean = sum / (double) count;
        return std::max(std::abs((float) (highest - mean)), std::abs((float) (lowest - mean)));
    }
};
} // namespace

ResynthesisStepResult readResynthesisStream(juce::InputStream& stream, const juce::String& name,
                                            std::atomic<bool>& cancel, ResynthesisMonoSource& out, juce::String& error)
{
    empty(out);
    const juce::String unreadable = "Could not read " + name + ".";
    try
    {
        ChannelPower power;
        ReadOutcome outcome = decode(stream, cancel, out, -1, &power);
        if (outcome == ReadOutcome::ok && power.channelToReadAlone() >= 0)
        {
            empty(out);
            outcome = decode(stream, cancel, out, power.channelToReadAlone(), nullptr);
        }
        switch (outcome)
        {
            case ReadOutcome::ok:
                break;
            case ReadOutcome::cancelled:
                empty(out);
                return ResynthesisStepResult::cancelled;
            case ReadOutcome::unreadable:
                empty(out);
                error = unreadable;
                return ResynthesisStepResult::failed;
        }

        if (out.sampleRate > maxUnresampledRate)
        {
            std::vector<float> resampled;
            if (!resampleTo48k(out.samples, out.sampleRate, cancel, resampled))
            {
                empty(out);
                return ResynthesisStepResult::cancelled;
            }
            out.samples = std::move(resampled);
            out.sampleRate = maxUnresampledRate;
        }
    }
    catch (const std::bad_alloc&)
    {
        empty(out);
        error = unreadable;
        return ResynthesisStepResult::failed;
    }

    // The analysis removes the signal's mean (a DC offset is no partial): a file that holds
    // nothing else is silent, however far its samples lie from 0.
    if (out.samples.empty() || !isSound(peakOf(out.samples), peakAroundMean(out.samples)))
    {
        empty(out);
        error = "The file is silent.";
        return ResynthesisStepResult::failed;
    }
    return ResynthesisStepResult::ok;
}

ResynthesisStepResult readResynthesisSource(const juce::File& file, std::atomic<bool>& cancel,
                                            ResynthesisMonoSource& out, juce::String& error)
{
    empty(out);
    const juce::String name = file.getFileName();
    const auto stream = openFile(file);
    if (stream == nullptr)
    {
        error = "Could not read " + name + ".";
        return ResynthesisStepResult::failed;
    }
    // libsndfile reads in small pieces; a buffer saves a system call for each.
    juce::BufferedInputStream buffered(*stream, 1 << 16);
    return readResynthesisStream(buffered, name, cancel, out, error);
}

double resynthesisSampleMean(const std::vector<float>& samples) noexcept
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += s;
    return sum / (double) samples.size();
}

bool resynthesisSourceOpens(const juce::File& file, juce::String& error, bool* readToItsEnd)
{
    if (readToItsEnd != nullptr)
        *readToItsEnd = false;
    const juce::String unreadable = "Could not read " + file.getFileName() + ".";
    const auto stream = openFile(file);
    if (stream == nullptr)
    {
        error = unreadable;
        return false;
    }
    juce::BufferedInputStream buffered(*stream, 1 << 12);
    ResynthesisAudioDecoder decoder(buffered);
    if (!hasUsableHeader(decoder))
    {
        error = unreadable;
        return false;
    }
    // Read on until the sound is certain, and over a short file's whole length: a recording is
    // certain within its first block, and only a file that may be silent once its DC offset is
    // removed is read to its end (as far as the analysis would read it), so that it is refused
    // here, before it can replace a patch, with the reader's own sentence. The block where the
    // sound is found is read whole, so that values no audio holds are met here too.
    const int channels = decoder.getChannelCount();
    const int blockFrames = std::max(1, std::min(blockSamples, blockValues / channels));
    std::vector<float> interleaved((std::size_t) channels * (std::size_t) blockFrames);
    const auto cap = (std::int64_t) std::floor(decoder.getSampleRate() * capSeconds + 0.5);
    const auto shortFrames = (std::int64_t) std::ceil(decoder.getSampleRate() * resynthesisShortFileSeconds);
    const float scale = 1.0f / (float) channels;
    RunningLevel mix;
    std::vector<RunningLevel> alone((std::size_t) channels);
    std::int64_t total = 0;
    bool ended = false;
    auto soundIsCertain = [&] {
        // The reader may take one channel alone, so each must hold sound as well as the mix.
        return mix.spreadBeyondSilence() && std::all_of(alone.begin(), alone.end(), [](const RunningLevel& l) {
                   return l.spreadBeyondSilence();
               });
    };
    while (total < cap)
    {
        const int want = (int) std::min<std::int64_t>(blockFrames, cap - total);
        const int got = decoder.read(interleaved.data(), want);
        if (got < 0)
        {
            if (total == 0)
            {
                error = unreadable;
                return false;
            }
            ended = true;
            break;
        }
        const auto values = (std::size_t) got * (std::size_t) channels;
        for (std::size_t i = 0; i < values; ++i)
            if (levelOf(interleaved[i]) == SampleLevel::unreadable)
            {
                error = unreadable;
                return false;
            }
        for (int i = 0; i < got; ++i)
        {
            const float* frame = interleaved.data() + (std::size_t) i * (std::size_t) channels;
            float value = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
            {
                const float sample = std::isfinite(frame[ch]) ? frame[ch] : 0.0f;
                alone[(std::size_t) ch].add(sample);
                value += frame[ch];
            }
            value *= scale;
            mix.add(std::isfinite(value) ? value : 0.0f);
        }
        total += got;
        if (got < want)
        {
            ended = true;
            break;
        }
        if (total > shortFrames && soundIsCertain())
            return true;
    }
    if (readToItsEnd != nullptr)
        *readToItsEnd = ended && total <= shortFrames;
    if (soundIsCertain())
        return true;

    // Read through: decide as the reader does, on the mix or on the channel it would take alone.
    const RunningLevel* heard = &mix;
    if (channels > 1)
    {
        const auto loudest = std::max_element(
            alone.begin(), alone.end(), [](const RunningLevel& a, const RunningLevel& b) { return a.power < b.power; });
        if (mix.power * cancellingMixRatio < loudest->power)
            heard = &*loudest;
    }
    if (isSound(heard->peak(), heard->peakAroundMean()))
        return true;
    error = "The file is silent.";
    return false;
}

} // namespace tormeldrizzek

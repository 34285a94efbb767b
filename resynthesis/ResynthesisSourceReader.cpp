#include "resynthesis/ResynthesisSourceReader.h"

#include "resynthesis/ResynthesisResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace tormeldrizzek
{
namespace
{
constexpr double capSeconds = 20.0;
constexpr int blockSamples = 8192;
constexpr double maxUnresampledRate = 48000.0;
constexpr float silenceThreshold = 1e-5f;
// A file header is outside input: rates and channel counts beyond these are refused as
// unreadable rather than trusted with the buffers they would size.
constexpr double lowestRate = 1.0;
constexpr double highestRate = 768000.0;
constexpr unsigned maxChannels = 256;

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

ReadOutcome decode(const juce::File& file, std::atomic<bool>& cancel, ResynthesisMonoSource& out)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return ReadOutcome::unreadable;

    const double rate = reader->sampleRate;
    const unsigned channels = reader->numChannels;
    if (! std::isfinite(rate) || rate < lowestRate || rate > highestRate || channels < 1 || channels > maxChannels)
        return ReadOutcome::unreadable;

    const juce::int64 length = std::max<juce::int64>(0, reader->lengthInSamples);
    const auto cap = (juce::int64) std::floor(rate * capSeconds + 0.5);
    out.sampleRate = rate;
    out.truncated = cap < length;
    const juce::int64 total = std::min(length, cap);

    // The claimed length is only reserved as far as the file could hold it: a crafted header
    // must not make us take memory for samples that are not there.
    const juce::int64 fileBytes = std::max<juce::int64>(0, file.getSize());
    out.samples.reserve((std::size_t) std::min(total, fileBytes));

    juce::AudioBuffer<float> buffer((int) channels, blockSamples);
    const float scale = 1.0f / (float) std::max(1u, channels);
    for (juce::int64 position = 0; position < total;)
    {
        if (cancel.load())
            return ReadOutcome::cancelled;
        const int count = (int) std::min<juce::int64>(blockSamples, total - position);
        buffer.clear();
        if (! reader->read(&buffer, 0, count, position, true, true))
            return ReadOutcome::unreadable;
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (unsigned ch = 0; ch < channels; ++ch)
                sum += buffer.getSample((int) ch, i);
            out.samples.push_back(sum * scale);
        }
        position += count;
    }
    return ReadOutcome::ok;
}
} // namespace

ResynthesisStepResult readResynthesisSource(const juce::File& file, std::atomic<bool>& cancel,
                                            ResynthesisMonoSource& out, juce::String& error)
{
    empty(out);
    const juce::String unreadable = "Could not read " + file.getFileName() + ".";
    if (! file.existsAsFile())
    {
        error = unreadable;
        return ResynthesisStepResult::failed;
    }

    try
    {
        switch (decode(file, cancel, out))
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
            if (! resampleTo48k(out.samples, out.sampleRate, cancel, resampled))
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

    float loudest = 0.0f;
    for (float s : out.samples)
        loudest = std::max(loudest, std::abs(s));
    if (out.samples.empty() || loudest < silenceThreshold)
    {
        empty(out);
        error = "The file is silent.";
        return ResynthesisStepResult::failed;
    }
    return ResynthesisStepResult::ok;
}

} // namespace tormeldrizzek

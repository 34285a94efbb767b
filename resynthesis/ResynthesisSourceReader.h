#pragma once

#include "resynthesis/ResynthesisAnalyser.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace tormeldrizzek
{

// One channel of a sample at no more than 48 kHz and at most 20 seconds long.
struct ResynthesisMonoSource
{
    std::vector<float> samples;
    double sampleRate = 0.0; // the file's own rate, or 48000 after resampling
    bool truncated = false;  // the file was longer than 20 seconds
};

// Worker thread: decodes `file` (see ResynthesisAudioDecoder for the formats), averages its
// channels, keeps the first 20 seconds, resamples rates above 48 kHz to 48 kHz and refuses
// silence. A file cut short reads as far as its data goes, whatever its header claims.
// `out` is emptied first and stays empty unless the result is ok. The cancel flag is read
// before every block of at most 8192 frames and inside the resampler.
ResynthesisStepResult readResynthesisSource(const juce::File& file, std::atomic<bool>& cancel,
                                            ResynthesisMonoSource& out, juce::String& error);

// The same for audio already open as a stream (read from its start); `name` stands for the
// file's name in the error text.
ResynthesisStepResult readResynthesisStream(juce::InputStream& stream, const juce::String& name,
                                            std::atomic<bool>& cancel, ResynthesisMonoSource& out, juce::String& error);

// Any thread: whether `file` opens as audio that the reader above can decode and holds sound
// once its DC offset is removed, reading only as far as that is certain (a recording's first
// block), so it is cheap to ask before the analysis is started (only a file that may be silent
// is read through). On failure `error` holds the reader's sentence for it. `readToItsEnd`, when
// given, tells whether the file was read whole because it is short (resynthesisShortFileSeconds).
bool resynthesisSourceOpens(const juce::File& file, juce::String& error, bool* readToItsEnd = nullptr);

// The mean of `samples` (0 when there are none): the DC offset that the analysis removes and
// that the reader's silence test looks past, worked out alike for both.
double resynthesisSampleMean(const std::vector<float>& samples) noexcept;

} // namespace tormeldrizzek

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tormeldrizzek
{

// Opens audio held in a stream through libsndfile, which reads WAV in every encoding it knows
// (integer, float, 64-bit float, mu-law, A-law, ADPCM), AIFF and AIFC, FLAC, Ogg Vorbis and Opus
// and MPEG layer I-III (MPEG-1, 2 and 2.5), and recognises the format from the bytes, not the
// name. Worker thread; the stream must outlive the decoder.
class ResynthesisAudioDecoder
{
public:
    explicit ResynthesisAudioDecoder(juce::InputStream& stream);
    ~ResynthesisAudioDecoder();

    ResynthesisAudioDecoder(const ResynthesisAudioDecoder&) = delete;
    ResynthesisAudioDecoder& operator=(const ResynthesisAudioDecoder&) = delete;

    // False when the stream holds nothing the library can decode.
    bool isOpen() const noexcept { return handle != nullptr; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getChannelCount() const noexcept { return channels; }
    // What the header claims, which a damaged or crafted file can overstate: only a hint.
    std::int64_t getClaimedFrames() const noexcept { return claimedFrames; }

    // Reads up to `frames` frames of interleaved floats (channel count values each) into
    // `interleaved`; returns the frames read, fewer only at the end of the data, where a file
    // cut short ends. -1 when the library reports an error before anything of this call was read.
    int read(float* interleaved, int frames) noexcept;

    // What libsndfile's callbacks read through: the stream and its length, taken once at the
    // start (a file's length costs a system call each time it is asked for).
    struct Source
    {
        juce::InputStream& stream;
        std::int64_t length; // below 0 when the stream does not know it
    };

private:
    Source source;
    void* handle = nullptr; // SNDFILE*, kept out of this header
    double sampleRate = 0.0;
    int channels = 0;
    std::int64_t claimedFrames = 0;
};

} // namespace tormeldrizzek

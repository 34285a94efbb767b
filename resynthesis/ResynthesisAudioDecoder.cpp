#include "resynthesis/ResynthesisAudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

namespace tormeldrizzek
{
namespace
{
// libsndfile's virtual I/O over a juce::InputStream, so that files and memory read alike on
// every platform (no path encodings to get right).
ResynthesisAudioDecoder::Source& sourceOf(void* user) noexcept
{
    return *static_cast<ResynthesisAudioDecoder::Source*>(user);
}

sf_count_t lengthOf(void* user)
{
    return std::max<sf_count_t>(0, sourceOf(user).length);
}

sf_count_t seekTo(sf_count_t offset, int whence, void* user)
{
    auto& s = sourceOf(user);
    const sf_count_t base = whence == SEEK_CUR ? s.stream.getPosition() : whence == SEEK_END ? lengthOf(user) : 0;
    const sf_count_t target = std::clamp<sf_count_t>(base + offset, 0, lengthOf(user));
    s.stream.setPosition(target);
    return s.stream.getPosition();
}

sf_count_t readInto(void* destination, sf_count_t count, void* user)
{
    auto& s = sourceOf(user);
    // A damaged header can send the library reading on and on past the end; each of those reads
    // must cost nothing rather than a trip to the file.
    const sf_count_t left = s.length >= 0 ? s.length - s.stream.getPosition() : count;
    if (count <= 0 || left <= 0)
        return 0;
    // The stream reads ints at a time; libsndfile never asks for anything near that much.
    const int chunk = (int) std::min<sf_count_t>({ count, left, 1 << 30 });
    return std::max(0, s.stream.read(destination, chunk));
}

sf_count_t refuseWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t positionOf(void* user)
{
    return sourceOf(user).stream.getPosition();
}

SF_VIRTUAL_IO streamIo{ lengthOf, seekTo, readInto, refuseWrite, positionOf };
} // namespace

ResynthesisAudioDecoder::ResynthesisAudioDecoder(juce::InputStream& stream) : source{ stream, stream.getTotalLength() }
{
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&streamIo, SFM_READ, &info, &source);
    if (file == nullptr)
        return;
    handle = file;
    sampleRate = info.samplerate;
    channels = info.channels;
    claimedFrames = info.frames;
}

ResynthesisAudioDecoder::~ResynthesisAudioDecoder()
{
    if (handle != nullptr)
        sf_close(static_cast<SNDFILE*>(handle));
}

int ResynthesisAudioDecoder::read(float* interleaved, int frames) noexcept
{
    if (handle == nullptr || interleaved == nullptr || frames <= 0)
        return 0;
    auto* file = static_cast<SNDFILE*>(handle);
    const sf_count_t got = sf_readf_float(file, interleaved, frames);
    if (got <= 0)
        return sf_error(file) != SF_ERR_NO_ERROR ? -1 : 0;
    return (int) got;
}

} // namespace tormeldrizzek

// Audio files dropped on the resynthesis page. The decoder knows a format by its bytes, not by
// the file's name, so the first byte (the seeds' format index) only chooses the road in: odd
// reads the rest as a file, the way a dropped file arrives (written to memory-backed /dev/shm
// when there is one), even hands it over straight from memory. What the reader decodes is
// bounded by the bytes it is given: a header that claims more data than it holds must not be
// padded out to the 20-second cap.
#include "resynthesis/ResynthesisSourceReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// libsndfile 1.2.0 leaves behind the Vorbis header it began to read when an Ogg stream's
// headers turn out damaged: a fault of the library (a few kilobytes per refused file), not of
// this reader, which closes everything it opens.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    if (size < 1 || size > 1 << 20)
        return -1;
    static const juce::File folder = [] {
        const juce::File shm("/dev/shm");
        auto dir = (shm.isDirectory() ? shm : juce::File::getSpecialLocation(juce::File::tempDirectory))
                       .getChildFile("td-fuzz-audio-" + juce::String((int) getpid()));
        dir.createDirectory();
        return dir;
    }();

    std::atomic<bool> cancel{ false };
    ResynthesisMonoSource source;
    juce::String error;
    ResynthesisStepResult result;
    if ((data[0] & 1) != 0)
    {
        const auto file = folder.getChildFile("input.wav");
        file.replaceWithData(data + 1, size - 1);
        result = readResynthesisSource(file, cancel, source, error);
        file.deleteFile();
    }
    else
    {
        juce::MemoryInputStream stream(data + 1, size - 1, false);
        result = readResynthesisStream(stream, "input", cancel, source, error);
    }

    const bool ok = result == ResynthesisStepResult::ok;
    if (ok != error.isEmpty()
        || (ok && (source.samples.empty() || source.sampleRate <= 0.0 || source.sampleRate > 48000.0))
        || (!ok && !source.samples.empty()))
    {
        std::fprintf(stderr, "fuzz check failed: result %d, %d samples at %f, error \"%s\"\n", (int) result,
                     (int) source.samples.size(), source.sampleRate, error.toRawUTF8());
        std::abort();
    }
    // 20 seconds at 48 kHz is the most a source may hold, and every sample is a number.
    if (source.samples.size() > 960000)
        std::abort();
    for (float s : source.samples)
        if (!std::isfinite(s))
            std::abort();
    return 0;
}

// Audio files dropped on the resynthesis page. The first byte picks the extension, and with
// it the decoder the format manager tries; the rest is the file. The file lives in memory-backed
// /dev/shm when there is one, since every input is written out.
#include "resynthesis/ResynthesisSourceReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    if (size < 1 || size > 1 << 20)
        return -1;
    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3" };
    static const juce::File folder = [] {
        const juce::File shm ("/dev/shm");
        auto dir = (shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory))
                       .getChildFile ("td-fuzz-audio-" + juce::String ((int) getpid()));
        dir.createDirectory();
        return dir;
    }();
    const auto file = folder.getChildFile (juce::String ("input") + extensions[data[0] % 5]);
    file.replaceWithData (data + 1, size - 1);

    std::atomic<bool> cancel { false };
    ResynthesisMonoSource source;
    juce::String error;
    const auto result = readResynthesisSource (file, cancel, source, error);
    file.deleteFile();
    const bool ok = result == ResynthesisStepResult::ok;
    if (ok != error.isEmpty() || (ok && (source.samples.empty() || source.sampleRate <= 0.0 || source.sampleRate > 48000.0))
        || (! ok && ! source.samples.empty()))
    {
        std::fprintf (stderr, "fuzz check failed: result %d, %d samples at %f, error \"%s\"\n", (int) result,
                      (int) source.samples.size(), source.sampleRate, error.toRawUTF8());
        std::abort();
    }
    // 20 seconds at 48 kHz is the most a source may hold.
    if (source.samples.size() > 960000)
        std::abort();
    return 0;
}

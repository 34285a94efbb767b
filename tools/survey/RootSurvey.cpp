// Prints the fundamental that the analysis detects for each audio file named on the command
// line, one tab-separated line per file: the path and the frequency in Hz (0 when the file has no
// clear pitch, or a reading error). With --frames first, the voiced frames the median is taken
// over follow each file's line: the frame's middle in seconds and its Hz, to set beside the
// reference tracker's --contour. For measuring detection against a reference tracker on a
// collection of recordings; asserts nothing.
#include "resynthesis/ResynthesisFundamental.h"
#include "resynthesis/ResynthesisSourceReader.h"

#include <atomic>
#include <cstdio>
#include <cstring>

using namespace tormeldrizzek;

int main(int argc, char** argv)
{
    const bool frames = argc > 1 && std::strcmp(argv[1], "--frames") == 0;
    for (int i = frames ? 2 : 1; i < argc; ++i)
    {
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[i]));
        std::atomic<bool> cancel{ false };
        ResynthesisMonoSource source;
        juce::String error;
        if (readResynthesisSource(file, cancel, source, error) != ResynthesisStepResult::ok)
        {
            std::printf("%s\t0\t%s\n", argv[i], error.toRawUTF8());
            continue;
        }
        double sum = 0.0;
        for (float s : source.samples)
            sum += s;
        const auto mean = (float) (sum / (double) source.samples.size());
        for (float& s : source.samples)
            s -= mean;
        const double f0 = detectFundamental(source.samples.data(), (int) source.samples.size(), source.sampleRate,
                                            cancel, nullptr, 0.0f, 0.0f);
        std::printf("%s\t%.3f\n", argv[i], f0);
        if (frames)
            for (const auto& frame :
                 voicedFramePitches(source.samples.data(), (int) source.samples.size(), source.sampleRate))
                std::printf("  %.3f\t%.3f\n", (frame.start + 0.5 * frame.length) / source.sampleRate, frame.hz);
        std::fflush(stdout);
    }
    return 0;
}

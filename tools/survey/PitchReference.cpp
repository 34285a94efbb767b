// Prints the reference pitch of each audio file named on the command line, one tab-separated line
// per file: the path, the time-weighted median of its voiced frames in Hz (0 when it has no clear
// pitch or cannot be read), their interquartile spread in cents and the voiced seconds. With
// --contour first, every frame follows its file's line: seconds, Hz (0 unvoiced) and the dip.
// --voicing DIP and --silence-db DB change the tracker's voicing threshold and silence floor.
// The surveys of the resynthesis detector take their references from it.
#include "ReferencePitchTracker.h"

#include "resynthesis/ResynthesisSourceReader.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tormeldrizzek;

int main(int argc, char** argv)
{
    int first = 1;
    bool contour = false;
    ReferencePitchTracker::Settings settings;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first)
    {
        const auto option = std::string(argv[first]);
        if (option == "--contour")
            contour = true;
        else if (option == "--voicing" && first + 1 < argc)
            settings.voicingThreshold = std::atof(argv[++first]);
        else if (option == "--silence-db" && first + 1 < argc)
            settings.silenceDb = std::atof(argv[++first]);
        else
        {
            std::fprintf(stderr, "Unknown option %s: the options are --contour, --voicing DIP and --silence-db DB.\n",
                         argv[first]);
            return 1;
        }
    }
    const ReferencePitchTracker tracker(settings);
    for (int i = first; i < argc; ++i)
    {
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[i]));
        std::atomic<bool> cancel{ false };
        ResynthesisMonoSource source;
        juce::String error;
        if (readResynthesisSource(file, cancel, source, error) != ResynthesisStepResult::ok)
        {
            std::printf("%s\t0\t0\t0\t%s\n", argv[i], error.toRawUTF8());
            continue;
        }
        const auto frames = tracker.track(source.samples.data(), (int) source.samples.size(), source.sampleRate);
        const auto summary = tracker.summarise(frames);
        std::printf("%s\t%.3f\t%.1f\t%.2f\n", argv[i], summary.medianHz, summary.spreadCents, summary.voicedSeconds);
        if (contour)
            for (const auto& frame : frames)
                std::printf("  %.3f\t%.3f\t%.3f\n", frame.seconds, frame.hz, frame.dip);
        std::fflush(stdout);
    }
    return 0;
}

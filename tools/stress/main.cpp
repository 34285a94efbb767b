// td-stress: loads the built VST3 bundle through the headless test host and runs random
// sequences of parameter changes, type changes and state restores (valid, mutated, random),
// MIDI storms, block sizes 0..8192 and sample rates 22.05..192 kHz, checking every output
// sample and the final state's round trip.
//   td-stress [--bundle B] [--count N] [--seed S]
// Ends with "N passed, N failed" (sequences); exits non-zero when any failed.
#include "stress/StressRunner.h"

#include <chrono>
#include <iostream>

using namespace tormeldrizzek;

namespace
{
juce::String option(const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    const juce::File bundle(option(args, "--bundle", TD_VST3_BUNDLE));
    const auto count = option(args, "--count", "200").getLargeIntValue();
    const auto seed = option(args, "--seed", "20240611").getLargeIntValue();

    // Settings and presets of the machine must not change what the run does.
    const auto settings = juce::File::createTempFile("td-stress");
    settings.createDirectory();
    setenv("TD_SETTINGS_DIR", settings.getFullPathName().toRawUTF8(), 1);
    setenv("TD_PRESETS_DIR", settings.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);

    juce::String error;
    auto host = testhost::HostedInstrument::load(bundle, 48000.0, 512, error);
    if (host == nullptr)
    {
        std::cerr << "td-stress: " << error << std::endl;
        settings.deleteRecursively();
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    stress::StressTotals totals;
    {
        stress::StressRunner runner(*host, seed);
        for (juce::int64 i = 0; i < count; ++i)
            if (!runner.runSequence(i, totals))
                std::cerr << "td-stress: sequence " << i << " failed (seed " << seed << ")" << std::endl;
    }
    host.reset();
    settings.deleteRecursively();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::cout << "td-stress: seed " << seed << ", " << totals.sequences << " sequences in " << seconds
              << " s: " << totals.blocks << " blocks, " << totals.samples << " samples checked, " << totals.nonFinite
              << " non-finite; " << totals.midiEvents << " MIDI events, " << totals.parameterChanges
              << " parameter changes, " << totals.typeChanges << " type changes, " << totals.validRestores << " valid, "
              << totals.mutatedRestores << " mutated and " << totals.randomRestores << " random restores, "
              << totals.reprepares << " rate and block-size changes; " << totals.roundTripFailures
              << " round-trip failures, 0 crashes" << std::endl;
    std::cout << (totals.sequences - totals.failed) << " passed, " << totals.failed << " failed" << std::endl;
    return totals.failed == 0 ? 0 : 1;
}

// td_bench_module_load: time to load the built VST3 module and create one prepared instance
// through the framework's VST3 hosting, as a host does when it opens a project.
//   td_bench_module_load [bundle] [repeats, default 5]
#include "testhost/HostedInstrument.h"

#include <chrono>
#include <cstdio>

using namespace tormeldrizzek::testhost;

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File bundle(argc > 1 ? juce::String(argv[1]) : juce::String(TD_VST3_BUNDLE));
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    double best = 1e9, total = 0.0, first = 0.0;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::String error;
        auto host = HostedInstrument::load(bundle, 48000.0, 512, error);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (host == nullptr)
        {
            std::fprintf(stderr, "td_bench_module_load: %s\n", error.toRawUTF8());
            return 1;
        }
        if (i == 0)
            first = ms; // the only run that loads the shared library from disk
        best = std::min(best, ms);
        total += ms;
    }
    std::printf(
        "load module + create one prepared instance: first %.1f ms; then best %.1f ms, mean %.1f ms over %d runs\n",
        first, best, total / repeats, repeats);
    return 0;
}

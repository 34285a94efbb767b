// td-testhost: loads the Tormel Drizzek VST3 bundle headless and renders MIDI to a WAV file.
//   td-testhost info [--bundle B]
//   td-testhost render [--bundle B] [--midi script.txt] [--seconds S] [--rate R] [--block N]
//                      [--state state.bin] --out out.wav
// Without --midi, render plays the built-in demo phrase.
#include "testhost/FactoryInfo.h"
#include "testhost/HostedInstrument.h"
#include "testhost/MidiScript.h"
#include "testhost/WavFile.h"

#include <iostream>

using namespace tormeldrizzek::testhost;

namespace
{
// Returns the word after the first occurrence of name, or fallback when the flag is absent or is
// the last argument.
juce::String option(const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Prints to standard error and returns 1, the exit status every failing path uses.
int fail(const juce::String& message)
{
    std::cerr << "td-testhost: " << message << std::endl;
    return 1;
}

int info(const juce::File& bundle)
{
    FactoryInfo fi;
    juce::String error;
    // The factory is read through the direct SDK path first; the module unloads before the
    // framework's hosting loads it again below.
    if (!readFactoryInfo(bundle, fi, error))
        return fail(error);
    std::cout << "factory vendor: " << fi.vendor << " flags " << fi.flags << "\n";
    for (const auto& c : fi.classes)
        std::cout << "class " << cidToHex(c.cid) << " \"" << c.category << "\" \"" << c.name << "\" \""
                  << c.subCategories << "\" " << c.vendor << " " << c.version << " " << c.sdkVersion << " flags "
                  << (int) c.classFlags << "\n";

    auto host = HostedInstrument::load(bundle, 48000.0, 512, error);
    if (host == nullptr)
        return fail(error);
    auto& p = host->plugin();
    // getBus(false, 0) is dereferenced, so this expects the instrument to have at least one output
    // bus.
    std::cout << "inputs " << p.getTotalNumInputChannels() << ", outputs " << p.getTotalNumOutputChannels() << " ("
              << p.getBus(false, 0)->getName() << "), midi in " << (p.acceptsMidi() ? "yes" : "no") << "\n";
    int shown = 0;
    for (auto* param : p.getParameters())
    {
        // Only the first 80 parameters are listed; the total below still counts all of them.
        if (++shown > 80)
            break;
        std::cout << "param " << param->getParameterIndex() << " \"" << param->getName(64)
                  << "\" = " << param->getCurrentValueAsText() << " " << param->getLabel() << "\n";
    }
    std::cout << p.getParameters().size() << " parameters in all\n";
    return 0;
}

int render(const juce::File& bundle, const juce::StringArray& args)
{
    const double rate = option(args, "--rate", "48000").getDoubleValue();
    const int block = option(args, "--block", "512").getIntValue();
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile(option(args, "--out", "demo.wav"));
    juce::String script = demoScript();
    if (const auto midiPath = option(args, "--midi", {}); midiPath.isNotEmpty())
        script = juce::File::getCurrentWorkingDirectory().getChildFile(midiPath).loadFileAsString();

    std::vector<TimedMidi> events;
    juce::String error;
    // The rate is checked before parsing because parseMidiScript uses it to turn seconds into
    // samples.
    if (rate <= 0.0 || block <= 0)
        return fail("--rate and --block must be positive");
    if (!parseMidiScript(script, rate, events, error))
        return fail(error);
    double seconds = option(args, "--seconds", "0").getDoubleValue();
    // Events are sorted, so back() is the latest; the demo ends at 3.5 s, giving 5 s, or 240000
    // samples at 48000 Hz.
    if (seconds <= 0.0)
        seconds = (events.empty() ? 0.0 : events.back().sample / rate) + 1.5;

    auto host = HostedInstrument::load(bundle, rate, block, error);
    if (host == nullptr)
        return fail(error);
    if (const auto statePath = option(args, "--state", {}); statePath.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (!juce::File::getCurrentWorkingDirectory().getChildFile(statePath).loadFileAsData(state))
            return fail("cannot read " + statePath);
        // A saved state is applied after loading and before rendering, so the whole render plays
        // with it.
        host->setState(state);
    }
    const auto audio = host->render((int) std::llround(seconds * rate), events);
    if (!writeWav(out, audio, rate, error))
        return fail(error);
    std::cout << "wrote " << out.getFullPathName() << " (" << seconds << " s, peak "
              << audio.getMagnitude(0, audio.getNumSamples()) << ")\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The framework's initialiser lives for all of main, so the plug-in is created and destroyed
    // while it is set up.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    const auto bundle = juce::File(option(args, "--bundle", TD_VST3_BUNDLE));
    // The command must be the first argument; with none, render runs, but a leading option such as
    // --bundle is read as an unknown command.
    const auto command = args.isEmpty() ? juce::String("render") : args[0];
    if (command == "info")
        return info(bundle);
    if (command == "render")
        return render(bundle, args);
    return fail("unknown command " + command + " (use info or render)");
}

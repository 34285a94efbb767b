#include "tools/presets/FactoryPresetRecipes.h"

#include "engine/oscillators/ClassicOscillator.h"
#include "tools/presets/KalimbaSample.h"

#include <cmath>

namespace tormeldrizzek
{
namespace
{
// The voice filters by their state-tree order.
constexpr FilterType teeBeeLpf = 0, bypass = 1, fourPoleBpf = 2, ladderLpf = 3, twoPoleHpf = 4, formant = 5, notch = 6,
                     comb = 7;
using W = ClassicOscillator::Waveform;

struct ParameterSetting
{
    const char* id;
    float value; // in the parameter's own units (a choice takes its index, a switch 0 or 1)
};

// One sound: the choices that are not parameters, then the parameters that differ from the
// defaults. Anything not named keeps the fresh instance's value, and the tuning stays built in.
struct SoundDesign
{
    OscillatorType type = OscillatorType::classic;
    int waveform = W::semisine;
    int quality = 512;
    FilterType filter = bypass;
    std::vector<ParameterSetting> parameters;
};

bool applyDesign(TormelDrizzekProcessor& processor, const SoundDesign& design, juce::String& error)
{
    processor.setOscillatorType(design.type);
    processor.setClassicWaveform(design.waveform);
    processor.setQuality(design.quality);
    processor.setFilterType(design.filter);
    for (const auto& setting : design.parameters)
    {
        auto* parameter = processor.getParameterTree().getParameter(setting.id);
        if (parameter == nullptr)
        {
            error = juce::String("no parameter ") + setting.id;
            return false;
        }
        const auto range = parameter->getNormalisableRange();
        if (setting.value < range.start || setting.value > range.end)
        {
            error = juce::String(setting.id) + " is outside its range";
            return false;
        }
        parameter->setValueNotifyingHost(parameter->convertTo0to1(setting.value));
        // A value the parameter cannot hold (a slip in a recipe) shows up here, not in a preset.
        const float held = parameter->convertFrom0to1(parameter->getValue());
        if (std::abs(held - setting.value) > 1.0e-3f * std::max(1.0f, std::abs(setting.value)))
        {
            error = juce::String(setting.id) + " did not take " + juce::String(setting.value);
            return false;
        }
    }
    return true;
}

// The one preset with a sample: a synthesised tine, analysed by the product's own resynthesis,
// whose stored analysis the preset carries.
bool applyKalimba(TormelDrizzekProcessor& processor, const SoundDesign& design, juce::String& error)
{
    const auto folder = juce::File::createTempFile("td-kalimba");
    folder.createDirectory();
    const auto sample = folder.getChildFile(kalimbaSampleFileName);
    bool ok = writeKalimbaSample(sample);
    if (!ok)
        error = "could not write the Kalimba sample";
    if (ok)
        ok = processor.loadResynthesisFile(sample, error);
    if (ok)
    {
        // No message loop runs here, so the finished analysis is handed over by hand.
        auto& manager = processor.getResynthesisManager();
        for (int i = 0; i < 3000 && manager.getStatus().state == ResynthesisState::analysing; ++i)
        {
            juce::Thread::sleep(5);
            manager.handleUpdateNowIfNeeded();
        }
        const auto status = manager.getStatus();
        ok = status.state == ResynthesisState::ready;
        if (!ok)
            error = "the Kalimba analysis did not finish: " + status.text;
    }
    folder.deleteRecursively();
    return ok && applyDesign(processor, design, error);
}

FactoryPresetRecipe recipe(const char* name, const char* bank, SoundDesign design)
{
    return { name, bank,
             [design](TormelDrizzekProcessor& p, juce::String& error) { return applyDesign(p, design, error); } };
}
} // namespace

const std::vector<FactoryPresetRecipe>& factoryPresetRecipes()
{
    // clang-format off
    static const std::vector<FactoryPresetRecipe> recipes {
        // ---- 1 Sub Bass ----
        // An 808-style boom: a sine that drops an octave into a long tail.
        recipe ("Boom", "1 Sub Bass",
                { OscillatorType::classic, W::sine, 512, bypass,
                  { { "mono", 1 }, { "attack", 0.001f }, { "decay", 1.6f }, { "sustain", 0.0f }, { "release", 0.5f },
                    { "pitchEnvAmount", 1200 }, { "pitchEnvDecay", 0.09f }, { "outputGain", 20.5f } } }),
        // The major table's lowest rows (root, third, fifth, octave) under a low ladder: a sub with
        // a bright major colour on top.
        recipe ("Major Sub", "1 Sub Bass",
                { OscillatorType::classic, W::major, 64, ladderLpf,
                  { { "mono", 1 }, { "attack", 0.003f }, { "release", 0.2f }, { "cutoff", 400 }, { "resonance", 10 },
                    { "filterKeytrack", 1 }, { "filterKeytrackSteps", 19 }, { "outputGain", 14.5f } } }),
        // A plain sine, legato with a short glide.
        recipe ("Pure Sine Sub", "1 Sub Bass",
                { OscillatorType::classic, W::sine, 512, bypass,
                  { { "mono", 2 }, { "attack", 0.004f }, { "release", 0.12f }, { "portamento", 0.04f }, { "outputGain", 9 } } }),
        // A triangle rounded further by a low ladder that follows the key.
        recipe ("Round Sub", "1 Sub Bass",
                { OscillatorType::classic, W::triangle, 512, ladderLpf,
                  { { "mono", 1 }, { "attack", 0.003f }, { "release", 0.15f }, { "resonance", 15 },
                    { "filterKeytrack", 1 }, { "filterKeytrackSteps", 14 }, { "outputGain", 7.5f } } }),
        // A kick drum: a sine with a fast four-octave pitch drop and a short body.
        recipe ("Sine Kick", "1 Sub Bass",
                { OscillatorType::classic, W::sine, 512, bypass,
                  { { "attack", 0.0f }, { "decay", 0.35f }, { "sustain", 0.0f }, { "release", 0.3f },
                    { "pitchEnvAmount", 4800 }, { "pitchEnvDecay", 0.035f }, { "outputGain", 11.5f } } }),

        // ---- 2 Bass ----
        // A 303 line: sawtooth into the diode ladder, high resonance and a short envelope sweep that
        // squelches on every note, gliding between held notes.
        recipe ("Acid Bass I", "2 Bass",
                { OscillatorType::classic, W::sawtooth, 512, teeBeeLpf,
                  { { "mono", 2 }, { "portamento", 0.06f }, { "release", 0.05f }, { "cutoff", 350 }, { "resonance", 80 },
                    { "filterEnvAmount", 3600 }, { "filterEnvDecay", 0.25f }, { "outputGain", 10 } } }),
        // The square-wave variant: lower cutoff, more resonance and a longer sweep, softened on top.
        // The sweep starts at 3.3 kHz, where its resonance lands on the fundamental of the top
        // keys (G7 most); the warm filter's lowest corner, 3 kHz, takes that back by 3 to 4 dB,
        // while what the bass plays on its own keys (its sweep through the partials below 3 kHz)
        // keeps its level. Resonance 82 rather than 90 takes another dB off G7 and leaves C1-C3 as
        // they were (their difference lies 40 dB under them), which buys the bass its level there.
        recipe ("Acid Bass II", "2 Bass",
                { OscillatorType::classic, W::square, 512, teeBeeLpf,
                  { { "mono", 2 }, { "portamento", 0.08f }, { "release", 0.05f }, { "cutoff", 260 }, { "resonance", 82 },
                    { "filterEnvAmount", 4400 }, { "filterEnvDecay", 0.4f }, { "warmFilter", 0 }, { "outputGain", 7.2f } } }),
        // An analogue mono bass: sawtooth through the transistor ladder with a plucky envelope and a
        // little drift.
        recipe ("Ana Bass I", "2 Bass",
                { OscillatorType::classic, W::sawtooth, 512, ladderLpf,
                  { { "mono", 1 }, { "release", 0.08f }, { "cutoff", 220 }, { "resonance", 30 }, { "filterEnvAmount", 3000 },
                    { "filterEnvDecay", 0.3f }, { "filterEnvSustain", 0.15f }, { "drift", 3 }, { "outputGain", 15.5f } } }),
        // A hollower polyphonic bass from a one-third pulse, with a slower envelope and more drift.
        recipe ("Ana Bass II", "2 Bass",
                { OscillatorType::classic, W::pulse3, 512, ladderLpf,
                  { { "decay", 0.6f }, { "sustain", 0.6f }, { "release", 0.12f }, { "cutoff", 300 }, { "resonance", 20 },
                    { "filterEnvAmount", 2400 }, { "filterEnvDecay", 0.45f }, { "filterEnvSustain", 0.2f }, { "drift", 4 },
                    { "outputGain", 5 } } }),
        // A distorted kick-bass: a self-modulating phase-modulation pair with a fast four-octave
        // pitch drop, through a resonant ladder.
        recipe ("Gabber", "2 Bass",
                { OscillatorType::modulation, W::semisine, 512, ladderLpf,
                  { { "mono", 1 }, { "attack", 0.0f }, { "decay", 0.7f }, { "sustain", 0.0f }, { "release", 0.1f },
                    { "cutoff", 3500 }, { "resonance", 30 }, { "pitchEnvAmount", 3600 }, { "pitchEnvDecay", 0.04f },
                    { "modAlgorithm", 1 }, { "modIndex", 85 }, { "modEnvDecay", 0.5f }, { "modEnvSustain", 60 },
                    { "modModulatorFeedback", 35 }, { "outputGain", 17 } } }),
        // Partials a fixed 77 Hz apart: on low notes they fall between the harmonics and the bass
        // turns metallic, while the ladder's envelope keeps it punchy.
        recipe ("Inharmonic Bass", "2 Bass",
                { OscillatorType::arithmetic, W::semisine, 512, ladderLpf,
                  { { "mono", 1 }, { "release", 0.1f }, { "cutoff", 400 }, { "resonance", 20 }, { "filterEnvAmount", 2400 },
                    { "filterEnvDecay", 0.35f }, { "arithmeticStep", 77 }, { "arithmeticBrightness", -0.2f }, { "outputGain", 17.875f } } }),
        // A square through a mildly resonant ladder with a short pluck: a sequencer bassline.
        recipe ("Square Bassline", "2 Bass",
                { OscillatorType::classic, W::square, 512, ladderLpf,
                  { { "mono", 1 }, { "decay", 0.3f }, { "sustain", 0.5f }, { "release", 0.06f }, { "cutoff", 700 }, { "resonance", 15 },
                    { "filterEnvAmount", 1800 }, { "filterEnvDecay", 0.18f }, { "filterEnvSustain", 0.2f }, { "outputGain", 9 } } }),

        // ---- 3 Pad ----
        // The neutral-third stack table, slow in and out under a gentle ladder: neither major nor minor.
        recipe ("Neutral Stack", "3 Pad",
                { OscillatorType::classic, W::neutralStack, 512, ladderLpf,
                  { { "attack", 0.8f }, { "release", 1.6f }, { "cutoff", 3000 }, { "drift", 4 }, { "warmFilter", 3 }, { "outputGain", 7 } } }),
        // A sawtooth pad whose resonant ladder opens slowly and settles halfway.
        recipe ("Resonant Pad", "3 Pad",
                { OscillatorType::classic, W::sawtooth, 512, ladderLpf,
                  { { "attack", 0.9f }, { "release", 2.0f }, { "cutoff", 900 }, { "resonance", 70 }, { "filterEnvAmount", 1500 },
                    { "filterEnvAttack", 1.5f }, { "filterEnvDecay", 2.5f }, { "filterEnvSustain", 0.4f }, { "filterEnvRelease", 2.0f },
                    { "drift", 5 }, { "outputGain", 7 } } }),
        // A sawtooth that starts dark and opens over three seconds to a bright sustain.
        recipe ("Slow Sweep", "3 Pad",
                { OscillatorType::classic, W::sawtooth, 512, ladderLpf,
                  { { "attack", 1.2f }, { "release", 2.5f }, { "cutoff", 250 }, { "resonance", 55 }, { "filterEnvAmount", 4800 },
                    { "filterEnvAttack", 3.0f }, { "filterEnvDecay", 4.0f }, { "filterEnvSustain", 0.7f }, { "filterEnvRelease", 3.0f },
                    { "drift", 4 }, { "outputGain", 6.5f } } }),

        // ---- 4 Keys ----
        // A thumb piano: the resynthesised tine played once through, with its partials' own decays.
        { "Kalimba", "4 Keys",
          [] (TormelDrizzekProcessor& p, juce::String& error) {
              return applyKalimba (p,
                                   { OscillatorType::resynthesis, W::semisine, 128, bypass,
                                     { { "attack", 0.0f }, { "decay", 1.5f }, { "sustain", 0.0f }, { "release", 0.35f },
                                       { "resynthesisLoop", 1 }, { "outputGain", 10 } } },
                                   error);
          } },
        // The split-string waveguide: a pink-noise pluck that rings on, with some junction tension
        // for a slightly uneven, guitar-like body.
        recipe ("Plucked String", "4 Keys",
                { OscillatorType::splitString, W::semisine, 512, bypass,
                  { { "attack", 0.0f }, { "release", 0.4f }, { "splitDecay", 0.9985f }, { "splitBrightness", 0.45f },
                    { "splitTension", 25 }, { "outputGain", 16 } } }),
        // Two-operator phase modulation with the modulator an octave up: an electric-piano bite that
        // fades to a soft sustained tone.
        recipe ("Soft Synth Keys", "4 Keys",
                { OscillatorType::modulation, W::semisine, 512, bypass,
                  { { "attack", 0.002f }, { "decay", 1.8f }, { "sustain", 0.25f }, { "release", 0.5f },
                    { "modAlgorithm", 1 }, { "modIndex", 35 }, { "modEnvDecay", 0.9f }, { "modEnvSustain", 15 },
                    { "modModulatorTuning", 12 }, { "warmFilter", 2 }, { "outputGain", 7 } } }),

        // ---- 5 Lead ----
        // A sawtooth lead, open ladder with a touch of envelope, gliding legato.
        recipe ("Bright Lead", "5 Lead",
                { OscillatorType::classic, W::sawtooth, 512, ladderLpf,
                  { { "mono", 2 }, { "portamento", 0.04f }, { "release", 0.2f }, { "cutoff", 4500 }, { "resonance", 20 },
                    { "filterEnvAmount", 1200 }, { "filterEnvDecay", 0.3f }, { "drift", 2 }, { "outputGain", 10 } } }),
        // The instrument's own trick: a quarter pulse whose overtones start stretched and settle into
        // place on every note, gliding legato.
        recipe ("Drizzek Lead", "5 Lead",
                { OscillatorType::classic, W::pulse4, 512, ladderLpf,
                  { { "mono", 2 }, { "portamento", 0.05f }, { "release", 0.25f }, { "cutoff", 3500 }, { "resonance", 25 },
                    { "additiveFxStretch", 1.0f }, { "stretchEnvAmount", 0.06f }, { "stretchDecay", 0.4f },
                    { "drift", 3 }, { "outputGain", 11 } } }),

        // ---- 6 SFX ----
        // The small Peking-opera gong: a bright inharmonic geometric series struck a major third low whose
        // pitch rises into place as it rings. Its partials start in cosine phase, at their peaks
        // together: the 3 ms attack lets the strike rise instead of jumping to three quarters of
        // full scale in one sample.
        recipe ("Xiaoluo", "6 SFX",
                { OscillatorType::geometric, W::semisine, 512, bypass,
                  { { "attack", 0.003f }, { "decay", 3.0f }, { "sustain", 0.0f }, { "release", 1.5f },
                    { "pitchEnvAmount", -400 }, { "pitchEnvDecay", 0.4f },
                    { "geometricInterval", 640 }, { "geometricBrightness", 0.3f }, { "outputGain", 6 } } }),
        // A shout: a sawtooth through the formant filter, whose envelope sweeps the vowels from "ee"
        // through "eh" to "ah" while the pitch falls a little.
        recipe ("Yeah", "6 SFX",
                { OscillatorType::classic, W::sawtooth, 512, formant,
                  { { "mono", 1 }, { "attack", 0.02f }, { "decay", 0.8f }, { "sustain", 0.3f }, { "release", 0.2f },
                    { "cutoff", 700 }, { "resonance", 20 }, { "filterEnvAmount", 4800 }, { "filterEnvDecay", 0.45f },
                    { "pitchEnvAmount", 200 }, { "pitchEnvDecay", 0.3f }, { "outputGain", 4 } } }),

        // The processor's initial state: parameter defaults, Classic "semisine" at 512 partials,
        // no filter, the built-in scale.
        { "Init", "", [] (TormelDrizzekProcessor&, juce::String&) { return true; } },
    };
    // clang-format on
    return recipes;
}
} // namespace tormeldrizzek

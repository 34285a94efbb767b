/*
 * Resolves the fixed host parameters by id and routes changes of the 19 listened ones to the voice
 * manager and the tuning manager. routedIds and the Routed enum share one order, so a Routed value
 * indexes both routed and routedIds, and route switches on it. fetchAll must run before
 * addListener, pushInitialValues and applyChange, which all skip null entries. The output gain
 * never goes through route; it becomes an atomic target and, on the initial push, also the ramp's
 * current value.
 */
#include "core/ParameterRefs.h"

#include "engine/tuning/TuningManager.h"
#include "engine/voice/VoiceManager.h"

namespace tormeldrizzek
{
// The order here must match the Routed enum below, because route and pushInitialValues index by
// that enum.
const std::array<const char*, 19> ParameterRefs::routedIds{
    "attack",          "decay",          "sustain",          "release",
    "filterEnvAttack", "filterEnvDecay", "filterEnvSustain", "filterEnvRelease",
    "pitchEnvAttack",  "pitchEnvDecay",  "pitchEnvSustain",  "pitchEnvRelease",
    "pitchEnvAmount",  "drift",          "portamento",       "transpose",
    "bendUp",          "bendDown",       "outputGain"
};

namespace
{
// The values 0..18 index routed and routedIds. pushInitialValues loops over attack..transpose, so
// moving an entry into or out of that span changes what it pushes.
enum Routed
{
    attack,
    decay,
    sustain,
    release,
    fAttack,
    fDecay,
    fSustain,
    fRelease,
    pAttack,
    pDecay,
    pSustain,
    pRelease,
    pitchEnvAmount,
    drift,
    portamento,
    transpose,
    bendUp,
    bendDown,
    outputGain
};

template <typename Type>
Type* find(juce::AudioProcessorValueTreeState& tree, const char* id)
{
    // dynamic_cast yields null both for a missing id and for a parameter of another type, so a
    // type mismatch is treated as absence.
    return dynamic_cast<Type*>(tree.getParameter(id));
}

// A missing parameter counts as 2 steps; otherwise the value is rounded and clamped to 1..64, so
// 12.6 gives 13, 0 gives 1 and 100 gives 64.
int bendSteps(const juce::AudioParameterFloat* p)
{
    if (p == nullptr)
        return 2;
    return juce::jlimit(1, 64, (int) std::nearbyint(p->get()));
}
} // namespace

void ParameterRefs::fetchAll(juce::AudioProcessorValueTreeState& tree)
{
    mono = find<juce::AudioParameterChoice>(tree, "mono");
    for (size_t i = 0; i < routedIds.size(); ++i)
        routed[i] = find<juce::AudioParameterFloat>(tree, routedIds[i]);
    cutoff = find<juce::AudioParameterFloat>(tree, "cutoff");
    resonance = find<juce::AudioParameterFloat>(tree, "resonance");
    filterEnvAmount = find<juce::AudioParameterFloat>(tree, "filterEnvAmount");
    filterKeytrack = find<juce::AudioParameterBool>(tree, "filterKeytrack");
    filterKeytrackSteps = find<juce::AudioParameterFloat>(tree, "filterKeytrackSteps");
    warmFilter = find<juce::AudioParameterChoice>(tree, "warmFilter");
}

void ParameterRefs::addListener(juce::AudioProcessorValueTreeState& tree,
                                juce::AudioProcessorValueTreeState::Listener* listener)
{
    // Only ids whose parameter was found get a listener; removeListener uses the same test, so the
    // two stay paired while routed is unchanged.
    for (size_t i = 0; i < routedIds.size(); ++i)
        if (routed[i] != nullptr)
            tree.addParameterListener(routedIds[i], listener);
}

void ParameterRefs::removeListener(juce::AudioProcessorValueTreeState& tree,
                                   juce::AudioProcessorValueTreeState::Listener* listener)
{
    for (size_t i = 0; i < routedIds.size(); ++i)
        if (routed[i] != nullptr)
            tree.removeParameterListener(routedIds[i], listener);
}

float ParameterRefs::gainForDecibels(float db) noexcept
{
    // For example, -6 dB gives 10^-0.3 ≈ 0.501 and 0 dB gives 1; -100 dB and below give exactly 0.
    return db > -100.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;
}

void ParameterRefs::sendBendRange(VoiceManager& voices)
{
    // Both ranges always go together, so a change to either one resends the pair with the other's
    // present value.
    voices.setPitchBendRange(bendSteps(routed[bendUp]), bendSteps(routed[bendDown]));
}

void ParameterRefs::route(VoiceManager& voices, TuningManager& tuning, int index, float v)
{
    switch (index)
    {
        case attack:
            voices.setEnvelopeAttack(v);
            break;
        case decay:
            voices.setEnvelopeDecay(v);
            break;
        case sustain:
            voices.setEnvelopeSustain(v);
            break;
        case release:
            voices.setEnvelopeRelease(v);
            break;
        case fAttack:
            voices.setFilterEnvelopeAttack(v);
            break;
        case fDecay:
            voices.setFilterEnvelopeDecay(v);
            break;
        case fSustain:
            voices.setFilterEnvelopeSustain(v);
            break;
        case fRelease:
            voices.setFilterEnvelopeRelease(v);
            break;
        case pAttack:
            voices.setPitchEnvelopeAttack(v);
            break;
        case pDecay:
            voices.setPitchEnvelopeDecay(v);
            break;
        case pSustain:
            voices.setPitchEnvelopeSustain(v);
            break;
        case pRelease:
            voices.setPitchEnvelopeRelease(v);
            break;
        case pitchEnvAmount:
            voices.setPitchEnvelopeAmount(v);
            break;
        case drift:
            voices.setDriftDepth(v);
            break;
        case portamento:
            voices.setPortamentoTime(v);
            break;
        case transpose:
            // Transpose goes to the tuning manager, not to the voices.
            tuning.setTransposeCents(v);
            break;
        case bendUp:
        case bendDown:
            sendBendRange(voices);
            break;
        // The output gain index lands here and does nothing; the callers handle the gain
        // themselves.
        default:
            break;
    }
}

void ParameterRefs::pushInitialValues(VoiceManager& voices, TuningManager& tuning,
                                      juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& gain,
                                      OutputGainTarget& target)
{
    // The gain is stored as the cross-thread target and also set as the ramp's current value, so
    // playback starts at it without a fade.
    if (auto* g = routed[outputGain])
    {
        const float value = gainForDecibels(g->get());
        target.gain.store(value);
        gain.setCurrentAndTargetValue(value);
    }
    // The loop stops at transpose, leaving the bend ranges to one combined send and the output
    // gain to the block above.
    for (int i = attack; i <= transpose; ++i)
        if (auto* p = routed[(size_t) i])
            route(voices, tuning, i, p->get());
    // This is sent when either bend parameter exists; a missing one falls back to 2 steps.
    if (routed[bendUp] != nullptr || routed[bendDown] != nullptr)
        sendBendRange(voices);
}

void ParameterRefs::applyChange(VoiceManager& voices, TuningManager& tuning, OutputGainTarget& target,
                                const juce::String& parameterID, float newValue)
{
    // This is a linear search over the 19 ids. The first found parameter whose id matches handles
    // the change and ends the search; an id not in the table does nothing.
    for (size_t i = 0; i < routedIds.size(); ++i)
    {
        if (routed[i] == nullptr || parameterID != routedIds[i])
            continue;
        // The output gain only updates the atomic target; the audio thread's ramp moves toward it
        // at its next block.
        if ((int) i == outputGain)
            target.gain.store(gainForDecibels(newValue));
        else
            route(voices, tuning, (int) i, newValue);
        return;
    }
}
} // namespace tormeldrizzek

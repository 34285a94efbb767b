/*
 * Keeps one entry for each catalogue control of each oscillator type and for each overtone-effect
 * control, holding the control's host parameter and the last normalised value sent. poll clamps
 * the type, waveform and quality, and sends waveform and quality on a type change or when allowed.
 * It then sends the changed overtone-effect controls (only for models that use them), then the
 * changed controls of the current type. fetchAll must run before poll, and clearing the applied
 * flags makes the next poll resend every control.
 */
#include "core/ModuleControlPoller.h"

#include "engine/additive/QualityLevels.h"
#include "engine/oscillators/ModuleParameters.h"
#include "engine/voice/VoiceManager.h"

namespace tormeldrizzek
{
namespace
{
// The lookup uses the control's id and may return null; sendChanged then skips the entry.
ModuleControlPoller::AppliedControl makeEntry(juce::AudioProcessorValueTreeState& tree, const ControlSpec& spec)
{
    ModuleControlPoller::AppliedControl c;
    c.spec = &spec;
    c.parameter = tree.getParameter(spec.id);
    return c;
}

} // namespace

void ModuleControlPoller::fetchAll(juce::AudioProcessorValueTreeState& tree)
{
    // Each list is cleared first, so calling this again rebuilds the lists instead of appending to
    // them.
    for (int t = 0; t < numOscillatorTypes; ++t)
    {
        auto& list = controls[(size_t) t];
        list.clear();
        const auto& spec = moduleSpecFor((OscillatorType) t);
        for (size_t i = 0; i < spec.controlCount; ++i)
            list.push_back(makeEntry(tree, spec.controls[i]));
    }
    additiveFx.clear();
    for (const auto& spec : additiveFxControls())
        additiveFx.push_back(makeEntry(tree, spec));
}

void ModuleControlPoller::resetAppliedModuleControls() noexcept
{
    // -1 matches no clamped waveform (0..13) and no quality index (0..3), so the next poll that
    // may send them sends both.
    lastWaveform = -1;
    lastQualityIndex = -1;
    for (auto& list : controls)
        for (auto& c : list)
            c.applied = false;
    for (auto& c : additiveFx)
        c.applied = false;
}

int ModuleControlPoller::qualityIndexFor(int quality) noexcept
{
    // Any value that is not one of the listed levels falls through to 3: a count between the
    // lowest level and the second, for example, gives 3, not 1.
    if (quality <= additiveQuality::lowest)
        return 0;
    if (quality == additiveQuality::levels[1])
        return 1;
    return quality == additiveQuality::levels[2] ? 2 : 3;
}

bool ModuleControlPoller::normalisedValue(const AppliedControl& control, float& value) noexcept
{
    const auto& spec = *control.spec;
    if (spec.kind == ControlKind::choice)
    {
        // Index i of n choices maps to i/(n-1); with four choices, index 2 sends 2/3. Fewer than
        // two choices would divide by zero, so the control is skipped.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(control.parameter);
        const int n = spec.choices.size();
        if (choice == nullptr || n < 2)
            return false;
        const int i = juce::jlimit(0, n - 1, (int) std::nearbyint((float) choice->getIndex()));
        value = (float) i / (float) (n - 1);
        return true;
    }
    auto* parameter = dynamic_cast<juce::AudioParameterFloat*>(control.parameter);
    if (parameter == nullptr || spec.range == nullptr)
        return false;
    // The value is clamped into the range before mapping. With linearNormalisation, a range 0..10
    // and a value of 2.5 give 0.25 whatever the range's skew.
    const auto range = spec.range();
    const float v = juce::jlimit(range.start, range.end, parameter->get());
    if (spec.linearNormalisation)
        value = (v - range.start) / (range.end - range.start);
    else
        value = range.convertTo0to1(v); // custom mapping or skew, limited to 0..1
    return true;
}

void ModuleControlPoller::sendChanged(VoiceManager& voices, std::vector<AppliedControl>& list) noexcept
{
    for (auto& c : list)
    {
        if (c.parameter == nullptr)
            continue;
        float value = 0.0f;
        if (!normalisedValue(c, value))
            continue;
        // The comparison is exact: a value reaches the voices only if it was never sent or differs
        // in any bit-level float from the last one sent.
        if (c.applied && value == c.lastValue)
            continue;
        c.applied = true;
        c.lastValue = value;
        voices.parameterChanged(c.spec->moduleParameter, value);
        // The pitch planes are refreshed after the new value has been sent, so they are computed
        // from it.
        if (c.spec->refreshesPitch)
            voices.refreshPitchPlanes();
    }
}

bool ModuleControlPoller::hasStructuralChange(OscillatorType type, int classicWaveform, int quality) const noexcept
{
    const int t = juce::jlimit(0, numOscillatorTypes - 1, (int) type);
    // The waveform counts only for type 0, so a waveform change under another type never reports a
    // structural change.
    return t != lastType || (t == 0 && juce::jlimit(0, 13, classicWaveform) != lastWaveform)
           || qualityIndexFor(quality) != lastQualityIndex;
}

void ModuleControlPoller::poll(VoiceManager& voices, OscillatorType type, int classicWaveform, int quality,
                               bool applyWaveformAndQuality) noexcept
{
    const int w = juce::jlimit(0, 13, classicWaveform);
    const int q = qualityIndexFor(quality);
    const int t = juce::jlimit(0, numOscillatorTypes - 1, (int) type);
    // On a type change every applied flag is cleared, so every control of the new type goes out in
    // this same poll. Waveform and quality are sent even when applyWaveformAndQuality is false;
    // for example, waveform 13 sends 1.0 and quality index 1 sends 1/3.
    if (t != lastType)
    {
        // New oscillators (built elsewhere and installed by the processor) know nothing yet.
        lastType = t;
        resetAppliedModuleControls();
        if (t == 0)
        {
            lastWaveform = w;
            voices.parameterChanged(moduleParameter::classicWaveform, (float) w / 13.0f);
        }
        lastQualityIndex = q;
        voices.parameterChanged(moduleParameter::quality, (float) q / 3.0f);
    }
    else if (applyWaveformAndQuality)
    {
        if (t == 0 && w != lastWaveform)
        {
            lastWaveform = w;
            voices.parameterChanged(moduleParameter::classicWaveform, (float) w / 13.0f);
        }
        if (q != lastQualityIndex)
        {
            lastQualityIndex = q;
            voices.parameterChanged(moduleParameter::quality, (float) q / 3.0f);
        }
    }
    // The overtone-effect controls are sent before the model's own controls.
    if (moduleSpecFor((OscillatorType) t).usesAdditiveFx)
        sendChanged(voices, additiveFx);
    sendChanged(voices, controls[(size_t) t]);
}
} // namespace tormeldrizzek

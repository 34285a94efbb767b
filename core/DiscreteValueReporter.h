#pragma once
// A host may set a discrete parameter between two of its options (a toggle at 0.18, Mono at
// 0.82). The parameter plays the nearest option, but the host keeps its own copy of the value
// where it set it until the plug-in reports another: it would read back something other than
// what plays, and a later restore that brings the option back would look to it like a change.
// Every discrete parameter is watched here; a value that is not its option's exact value is set
// to that value and reported to the host from the message thread within a timer tick, or sooner
// when the host asks for the state (it hands over its held values just before). Not inside
// the call that delivered the value (the framework holds reports back there), and not from the
// audio thread, where a report would take the framework's listener locks.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tormeldrizzek
{
class DiscreteValueReporter : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    // Watches the discrete parameters among these; they must outlive the reporter.
    explicit DiscreteValueReporter(const juce::Array<juce::AudioProcessorParameter*>& parameters);
    ~DiscreteValueReporter() override;

    // Message thread: sets each parameter marked since the last call to its option and reports
    // that to the host. The timer calls it, and so does the processor before it writes a state.
    void reportPending();

    // The option's exact normalised value for a discrete parameter's value.
    static float exactValue(const juce::RangedAudioParameter& parameter, float value);

private:
    static constexpr int reportIntervalMilliseconds = 20;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void timerCallback() override;

    std::vector<juce::RangedAudioParameter*> watched;
    std::unique_ptr<std::atomic<bool>[]> pending;
    std::atomic<bool> anyPending{ false };

    JUCE_DECLARE_NON_COPYABLE(DiscreteValueReporter)
};
} // namespace tormeldrizzek

#include "core/DiscreteValueReporter.h"

namespace tormeldrizzek
{
DiscreteValueReporter::DiscreteValueReporter(const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged != nullptr && ranged->isDiscrete())
            watched.push_back(ranged);
    pending = std::make_unique<std::atomic<bool>[]>(watched.size());
    for (auto* parameter : watched)
        parameter->addListener(this);
    // Often enough that a host reading back soon after a block sees the option; a tick that finds
    // nothing marked costs one atomic read.
    startTimer(reportIntervalMilliseconds);
}

DiscreteValueReporter::~DiscreteValueReporter()
{
    for (auto* parameter : watched)
        parameter->removeListener(this);
    stopTimer();
}

float DiscreteValueReporter::exactValue(const juce::RangedAudioParameter& parameter, float value)
{
    return parameter.convertTo0to1(parameter.convertFrom0to1(value));
}

void DiscreteValueReporter::parameterValueChanged(int parameterIndex, float newValue)
{
    for (std::size_t i = 0; i < watched.size(); ++i)
        if (watched[i]->getParameterIndex() == parameterIndex)
        {
            if (exactValue(*watched[i], newValue) == newValue)
                return;
            // Any thread, the audio thread among them: only a mark here.
            pending[i].store(true);
            anyPending.store(true);
            return;
        }
}

void DiscreteValueReporter::reportPending()
{
    if (!anyPending.exchange(false))
        return;
    for (std::size_t i = 0; i < watched.size(); ++i)
        if (pending[i].exchange(false))
        {
            auto& parameter = *watched[i];
            parameter.setValueNotifyingHost(exactValue(parameter, parameter.getValue()));
        }
}

void DiscreteValueReporter::timerCallback()
{
    reportPending();
}
} // namespace tormeldrizzek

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
}

DiscreteValueReporter::~DiscreteValueReporter()
{
    for (auto* parameter : watched)
        parameter->removeListener(this);
    cancelPendingUpdate();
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
            pending[i].store(true);
            anyPending.store(true);
            // Off the message thread the next block reports it; a message would not be safe there.
            if (juce::MessageManager::existsAndIsCurrentThread())
                triggerAsyncUpdate();
            return;
        }
}

void DiscreteValueReporter::reportPending() noexcept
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

void DiscreteValueReporter::handleAsyncUpdate()
{
    reportPending();
}
} // namespace tormeldrizzek

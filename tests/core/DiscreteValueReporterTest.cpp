// A discrete parameter a host sets between two options (as pluginval's randomised runs do, Mono
// at 0.817792) is set to the option it plays and that exact value is reported to the host, as
// the wrapper reports any change: from the message thread, never from the audio thread.
#include "support/ProcessorTestSupport.h"

#include "support/MessagePump.h"

#include <map>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
// What the VST3 wrapper passes on to the host: the last value reported for each parameter.
struct HostSide : juce::AudioProcessorListener
{
    std::map<int, float> reported;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        reported[index] = value;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

class DiscreteValueReports : public ProcessorFixture<>
{
};

TEST_F(DiscreteValueReports, EveryDiscreteParameterReportsItsOptionAfterAnInBetweenValue)
{
    TormelDrizzekProcessor processor;
    HostSide host;
    processor.addListener(&host);

    // Every discrete parameter the instrument has, with its number of options.
    const std::map<juce::String, int> expected{
        { "Mono", 3 },          { "Warm Filter", 7 },      { "Filter Keytrack", 2 },
        { "Mod Algorithm", 4 }, { "Resynthesis Loop", 2 },
    };
    std::map<juce::String, juce::RangedAudioParameter*> discrete;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p); ranged != nullptr && ranged->isDiscrete())
            discrete[ranged->getName(64)] = ranged;
    ASSERT_EQ(discrete.size(), expected.size());
    for (const auto& [name, options] : expected)
    {
        ASSERT_EQ(discrete.count(name), 1u) << name;
        EXPECT_EQ(discrete[name]->getNumSteps(), options) << name;
    }

    for (const auto& entry : discrete)
    {
        const auto& name = entry.first;
        auto* p = entry.second;
        const int last = p->getNumSteps() - 1;
        std::vector<float> inBetween{ 0.817792f };
        for (int k = 0; k < last; ++k)
            for (const float f : { 0.1f, 0.3f, 0.7f, 0.9f })
                inBetween.push_back(((float) k + f) / (float) last);
        for (const float value : inBetween)
        {
            const float exact = (float) juce::roundToInt(value * (float) last) / (float) last;
            // As the wrapper delivers a host's value: the parameter is set and its listeners told.
            p->setValueNotifyingHost(value);
            EXPECT_TRUE(pumpMessagesUntil([&] { return host.reported[p->getParameterIndex()] == exact; }))
                << name << " set to " << value << " reported " << host.reported[p->getParameterIndex()];
            EXPECT_EQ(p->getValue(), exact) << name << " set to " << value;
        }
    }

    // The state saves the option that plays.
    discrete["Mono"]->setValueNotifyingHost(0.817792f);
    pumpMessagesUntil([&] { return discrete["Mono"]->getValue() == 1.0f; });
    const juce::ScopedLock lock(processor.getStateLock());
    EXPECT_EQ((double) processor.buildStateTree().getChildWithProperty("id", "mono")["value"], 2.0);
    processor.removeListener(&host);
}

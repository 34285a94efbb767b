// The MIDI-controller mapping the built module's controller gives a host. VST3 carries no
// controller events: a host asks which parameter stands for each controller and sends that
// parameter instead, so pitch bend and the mod wheel reach the instrument only through this
// table. A host may ask about any bus, channel and controller number it likes.
#include "HostFixture.h"
#include "testhost/DirectInstance.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <set>
#include <vector>

using namespace tormeldrizzek::testhost;

TEST_F(HostTest, EveryMidiControllerNumberGetsAnAnswerAndOnlyTheTableIsMapped)
{
    juce::String error;
    auto instance = DirectInstance::create(builtBundle(), error);
    ASSERT_NE(instance, nullptr) << error;
    ASSERT_TRUE(instance->hasMidiMapping());

    const auto buses = instance->eventInputChannels();
    ASSERT_EQ(buses.size(), 1u);
    ASSERT_EQ(buses[0], 16);
    const auto listed = instance->parameterIds();
    const std::set<std::uint32_t> known(listed.begin(), listed.end());

    // The 128 controllers of the MIDI standard, then channel aftertouch and pitch bend.
    const int tableSize = Steinberg::Vst::kCountCtrlNumber;
    ASSERT_EQ(tableSize, 130);

    for (int bus = 0; bus < (int) buses.size(); ++bus)
    {
        std::set<std::uint32_t> assigned;
        // The bus's channels, then one channel beyond each end, as a careless host might ask.
        std::vector<int> channels;
        for (int channel = 0; channel <= buses[(size_t) bus]; ++channel)
            channels.push_back(channel);
        channels.push_back(-1);
        for (int channel : channels)
        {
            for (int number = 0; number < 256; ++number)
            {
                const auto id = instance->midiControllerAssignment(bus, channel, number);
                const bool inTable = channel >= 0 && channel < buses[(size_t) bus] && number < tableSize;
                if (!inTable)
                {
                    ASSERT_FALSE(id.has_value())
                        << "bus " << bus << ", channel " << channel << ", controller " << number;
                    continue;
                }
                ASSERT_TRUE(id.has_value()) << "bus " << bus << ", channel " << channel << ", controller " << number;
                EXPECT_TRUE(known.count(*id)) << "controller " << number << " on channel " << channel
                                              << " maps to parameter " << *id << ", which the controller does not list";
                EXPECT_TRUE(assigned.insert(*id).second)
                    << "controller " << number << " on channel " << channel << " shares parameter " << *id;
            }
        }
        EXPECT_EQ(assigned.size(), (size_t) (16 * tableSize));
    }
}

// Projects that reopen exactly: the instrument's state block through a real VST3 host.
#include "HostFixture.h"
#include "support/ClickMeasure.h"
#include "support/Measure.h"
#include "support/StateBlock.h"

#include <thread>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testhost;
using tormeldrizzek::testsupport::repeatedText;
using tormeldrizzek::testsupport::stateBlockOfText;

namespace
{
// The instrument's XML inside the component state (the wrapper appends its trailer after it).
std::unique_ptr<juce::XmlElement> treeOf(const juce::MemoryBlock& componentState)
{
    return juce::AudioProcessor::getXmlFromBinary(componentState.getData(), (int) componentState.getSize());
}

juce::MemoryBlock blockOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

juce::MidiMessage on(int note)
{
    return juce::MidiMessage::noteOn(1, note, (juce::uint8) 110);
}

// The state of the Kalimba factory preset, the one that carries a stored analysis; null when
// the file cannot be read.
std::unique_ptr<juce::XmlElement> kalimbaState()
{
    const auto presetFile = juce::File(TD_TEST_FIXTURES_DIR)
                                .getParentDirectory()
                                .getParentDirectory()
                                .getChildFile("resources/presets/Kalimba.xml");
    const auto preset = juce::parseXML(presetFile);
    auto* state = preset != nullptr ? preset->getChildByName("state") : nullptr;
    auto* tree = state != nullptr ? state->getChildByName("TormelDrizzek") : nullptr;
    return tree != nullptr ? std::make_unique<juce::XmlElement>(*tree) : nullptr;
}
} // namespace

TEST_F(HostTest, FreshStateHasTheDocumentedLayout)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    auto xml = treeOf(host->getComponentState());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "TormelDrizzek");
    EXPECT_EQ(xml->getIntAttribute("version"), 1);
    EXPECT_EQ(xml->getNumChildElements() - 4, 61); // PARAMs, then Filter, Oscillator, Tuning, CurrentPreset
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
        params += child != nullptr ? 1 : 0;
    EXPECT_EQ(params, 61);
    EXPECT_EQ(xml->getChildByName("Filter")->getStringAttribute("typeId"), "bypass");
    auto* osc = xml->getChildByName("Oscillator");
    EXPECT_EQ(osc->getStringAttribute("typeId"), "classic");
    EXPECT_EQ(osc->getStringAttribute("waveformId"), "semisine");
    EXPECT_EQ(osc->getIntAttribute("quality"), 512);
    EXPECT_EQ(xml->getChildByName("Tuning")->getStringAttribute("sourceId"), "scala");
    auto* current = xml->getChildByName("CurrentPreset");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getStringAttribute("kind"), "factory");
    EXPECT_EQ(current->getStringAttribute("resource"), "Init_xml");
}

TEST_F(HostTest, SaveRestoreSaveIsByteIdenticalAndSoundsTheSame)
{
    auto a = loadInstrument();
    ASSERT_NE(a, nullptr);
    auto xml = treeOf(a->getComponentState());
    ASSERT_NE(xml, nullptr);
    xml->getChildByName("Filter")->setAttribute("typeId", "four-pole-ladder-lpf");
    xml->getChildByName("Oscillator")->setAttribute("typeId", "geometric");
    xml->getChildByName("Oscillator")->setAttribute("quality", 256);
    for (auto* p : xml->getChildWithTagNameIterator("PARAM"))
    {
        if (p->getStringAttribute("id") == "cutoff")
            p->setAttribute("value", 1200.0);
        if (p->getStringAttribute("id") == "geometricInterval")
            p->setAttribute("value", 1200.0);
        if (p->getStringAttribute("id") == "decay")
            p->setAttribute("value", 0.7);
    }
    a->setComponentState(blockOf(*xml));
    const auto first = a->getComponentState();

    auto b = loadInstrument();
    ASSERT_NE(b, nullptr);
    b->setComponentState(first);
    EXPECT_EQ(b->getComponentState(), first);
    auto restored = treeOf(first);
    EXPECT_EQ(restored->getChildByName("Oscillator")->getStringAttribute("typeId"), "geometric");
    EXPECT_EQ(restored->getChildByName("Filter")->getStringAttribute("typeId"), "four-pole-ladder-lpf");

    const std::vector<TimedMidi> phrase{ { 0, on(57) }, { 4000, on(64) } };
    const auto ra = a->render(24000, phrase);
    const auto rb = b->render(24000, phrase);
    // Geometric plays no random parts, so the two instances must agree to the last bit.
    for (int i = 0; i < ra.getNumSamples(); ++i)
        ASSERT_EQ(ra.getSample(0, i), rb.getSample(0, i)) << i;
    EXPECT_GT(measure::rms(ra.getReadPointer(0), (size_t) ra.getNumSamples()), 1e-3);
}

TEST_F(HostTest, BadComponentStatesChangeNothing)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    const auto before = host->getComponentState();
    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();
    {
        juce::MemoryBlock random(3000);
        juce::Random r(11);
        r.fillBitsRandomly(random.getData(), random.getSize());
        bad.push_back(random);
    }
    bad.emplace_back(before.getData(), before.getSize() / 3);
    {
        juce::XmlElement other("NotOurs");
        bad.push_back(blockOf(other));
    }
    for (const auto& block : bad)
    {
        host->setComponentState(block);
        EXPECT_EQ(host->getComponentState(), before);
    }
}

TEST_F(HostTest, EveryModelAndFilterChosenByStateSounds)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    auto base = treeOf(host->getComponentState());
    ASSERT_NE(base, nullptr);
    for (auto model : { "classic", "geometric", "arithmetic", "modulation", "split-string" })
        for (auto filter : { "teebee-lpf", "bypass", "four-pole-bpf", "four-pole-ladder-lpf", "two-pole-hpf", "formant",
                             "notch", "comb" })
        {
            auto xml = std::make_unique<juce::XmlElement>(*base);
            xml->getChildByName("Oscillator")->setAttribute("typeId", model);
            xml->getChildByName("Filter")->setAttribute("typeId", filter);
            host->setComponentState(blockOf(*xml));
            const auto audio = host->render(12000, { { 0, on(60) } });
            host->render(4800, { { 0, juce::MidiMessage::allNotesOff(1) } });
            SCOPED_TRACE(juce::String(model) + " / " + filter);
            ASSERT_TRUE(measure::allFinite(audio.getReadPointer(0), (size_t) audio.getNumSamples()));
            EXPECT_GT(measure::rms(audio.getReadPointer(0) + 4800, 7200), 1e-5);
        }
}

TEST_F(HostTest, StateWithAStoredAnalysisRestoresAndPlaysWithoutAnalysing)
{
    // The Kalimba factory preset carries a stored analysis; its state goes in as a project would.
    const auto tree = kalimbaState();
    ASSERT_NE(tree, nullptr);

    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    host->setComponentState(blockOf(*tree));
    // No analysis runs in this process (nothing could deliver its result), so sound can only
    // come from the stored form.
    const auto audio = host->render(24000, { { 0, on(72) } });
    EXPECT_GT(measure::rms(audio.getReadPointer(0), 12000), 1e-3);
    const double f = measure::peakFrequency(audio.getReadPointer(0) + 512, 8192, 48000.0, 400.0, 700.0);
    EXPECT_NEAR(1200.0 * std::log2(f / 523.2511306011972), 0.0, 15.0) << f;
    auto saved = treeOf(host->getComponentState());
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved->getChildByName("Oscillator")->getChildByName("Resynthesis"), nullptr);
}

// A stored analysis whose stated size its text cannot fill, from a damaged or hand-made project:
// a negative size threw out of the host's restore and a size of a billion took gigabytes. Such an
// analysis is refused by its own checks, as one whose text is cut short is, and the rest of the
// state applies.
TEST_F(HostTest, AStoredAnalysisOfAnImpossibleSizeNeitherThrowsNorReservesIt)
{
    const auto tree = kalimbaState();
    ASSERT_NE(tree, nullptr);
    const juce::String attribute = "base64:analysisData";
    const auto stored =
        tree->getChildByName("Oscillator")->getChildByName("Resynthesis")->getStringAttribute(attribute);
    const auto text = stored.fromFirstOccurrenceOf(".", false, false);
    ASSERT_TRUE(text.isNotEmpty());

    struct Case
    {
        juce::String value;
        bool plays;
    };
    for (const auto& c : { Case{ stored, true }, Case{ "-5." + text, false }, Case{ "999999999." + text, false },
                           Case{ stored.substring(0, stored.length() / 2), false } })
    {
        SCOPED_TRACE(c.value.substring(0, 12));
        auto host = loadInstrument();
        ASSERT_NE(host, nullptr);
        auto xml = std::make_unique<juce::XmlElement>(*tree);
        xml->getChildByName("Oscillator")->getChildByName("Resynthesis")->setAttribute(attribute, c.value);
        host->setComponentState(blockOf(*xml));
        const auto audio = host->render(24000, { { 0, on(72) } });
        ASSERT_TRUE(measure::allFinite(audio.getReadPointer(0), 24000));
        if (c.plays)
            EXPECT_GT(measure::rms(audio.getReadPointer(0), 12000), 1e-3);
        else
            EXPECT_EQ(measure::peak(audio.getReadPointer(0), 24000), 0.0);
        auto saved = treeOf(host->getComponentState());
        ASSERT_NE(saved, nullptr);
        auto* oscillator = saved->getChildByName("Oscillator");
        EXPECT_EQ(oscillator->getStringAttribute("typeId"), "resynthesis");
        EXPECT_EQ(oscillator->getIntAttribute("quality"), 128);
        auto* resynthesis = oscillator->getChildByName("Resynthesis");
        ASSERT_NE(resynthesis, nullptr);
        EXPECT_EQ(resynthesis->hasAttribute(attribute), c.plays);
    }
}

// A host restoring a project state while a note sounds: the note carries on in the restored
// sound after a short fade, with no step beyond twice the sound's own largest one.
TEST_F(HostTest, StateRestoredUnderAHeldNoteDoesNotClick)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    const double rate = host->getSampleRate();
    auto xml = treeOf(host->getComponentState());
    ASSERT_NE(xml, nullptr);
    xml->getChildByName("Oscillator")->setAttribute("waveformId", "sine");
    xml->getChildByName("Filter")->setAttribute("typeId", "bypass");
    host->setComponentState(blockOf(*xml));
    xml->getChildByName("Oscillator")->setAttribute("typeId", "geometric");
    for (auto* p : xml->getChildWithTagNameIterator("PARAM"))
        if (p->getStringAttribute("id") == "cutoff")
            p->setAttribute("value", 5000.0);
    const auto restored = blockOf(*xml);

    const auto before = host->render((int) (0.3 * rate), { { 0, on(69) } });
    host->setComponentState(restored);
    const auto after = host->render((int) (0.5 * rate));

    // The sound's own steps: the note before, and the note played afresh in the restored state.
    auto fresh = loadInstrument();
    ASSERT_NE(fresh, nullptr);
    fresh->setComponentState(restored);
    const auto reference = fresh->render((int) (0.5 * rate), { { 0, on(69) } });
    const size_t steady = (size_t) (0.1 * rate);
    const double own =
        std::max(measure::largestStep(before.getReadPointer(0) + steady, (size_t) before.getNumSamples() - steady),
                 measure::largestStep(reference.getReadPointer(0), (size_t) reference.getNumSamples()));
    ASSERT_GT(own, 1e-3);

    std::vector<float> joined(before.getReadPointer(0) + steady, before.getReadPointer(0) + before.getNumSamples());
    joined.insert(joined.end(), after.getReadPointer(0), after.getReadPointer(0) + after.getNumSamples());
    EXPECT_LE(measure::largestStep(joined.data(), joined.size()), 2.0 * own);
    // The held note still sounds, now in the restored model.
    EXPECT_GT(measure::rms(after.getReadPointer(0) + (size_t) (0.1 * rate), (size_t) (0.3 * rate)), 1e-3);
}

// A host's state round trip with random values, as a validator plays it: every parameter set to
// a random normalised value, the state saved, every parameter set at random again and the state
// restored. Each parameter then reports what was saved: a continuous one the value it had, a
// discrete one exactly its option's value, even when the host's last value lay in between and
// fell on the same option.
TEST_F(HostTest, AfterARestoreEveryParameterReportsItsSavedValue)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    auto& plugin = host->plugin();
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (auto* p : plugin.getParameters())
        if (p->isAutomatable() && p != plugin.getBypassParameter())
            parameters.push_back(p);
    ASSERT_FALSE(parameters.empty());

    // What the state must bring back for a value the host set.
    auto savedValue = [](const juce::AudioProcessorParameter& p, float hostValue) {
        if (!p.isDiscrete())
            return hostValue;
        const int last = p.getNumSteps() - 1;
        return (float) juce::roundToInt(hostValue * (float) last) / (float) last;
    };
    auto setAtRandom = [&](juce::Random& random) {
        std::vector<float> values;
        for (auto* p : parameters)
        {
            values.push_back(random.nextFloat());
            p->setValue(values.back());
        }
        host->render(host->getBlockSize());
        return values;
    };

    int discrete = 0;
    for (const juce::int64 seed : { 1, 2, 3, 4, 5, 6 })
    {
        SCOPED_TRACE(seed);
        juce::Random random(seed);
        const auto set = setAtRandom(random);
        const auto state = host->getState();
        setAtRandom(random);
        host->setState(state);
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const auto& p = *parameters[i];
            discrete += p.isDiscrete() ? 1 : 0;
            EXPECT_NEAR(p.getValue(), savedValue(p, set[i]), 1.0e-5)
                << p.getName(64) << " set to " << set[i] << (p.isDiscrete() ? " (discrete)" : "");
        }
    }
    EXPECT_GT(discrete, 0);
}

// A validator's thread sets every discrete parameter between two options and the host at once
// takes the state and reads the values back: the host holds such a value until the next timer
// tick of its own, and it reaches the instrument only as the state is taken. What it reads back,
// and what the state holds, is the option that plays.
TEST_F(HostTest, AnInBetweenValueSetFromAnotherThreadReadsBackAsItsOptionOnceTheStateIsTaken)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    auto& plugin = host->plugin();
    std::vector<juce::AudioProcessorParameter*> discrete;
    for (auto* p : plugin.getParameters())
        if (p->isDiscrete() && p->isAutomatable() && p != plugin.getBypassParameter())
            discrete.push_back(p);
    ASSERT_FALSE(discrete.empty());

    for (const float fraction : { 0.3f, 0.670002f, 0.817792f })
    {
        SCOPED_TRACE(fraction);
        std::vector<float> options;
        // Distinct from the value each holds, so every one is handed over.
        for (auto* p : discrete)
        {
            const int last = p->getNumSteps() - 1;
            const float value = p->getValue() < 0.5f ? fraction : 1.0f - fraction;
            options.push_back((float) juce::roundToInt(value * (float) last) / (float) last);
        }
        std::thread validator([&] {
            for (auto* p : discrete)
                p->setValueNotifyingHost(p->getValue() < 0.5f ? fraction : 1.0f - fraction);
        });
        validator.join();

        const auto state = host->getState();
        for (size_t i = 0; i < discrete.size(); ++i)
            EXPECT_EQ(discrete[i]->getValue(), options[i]) << discrete[i]->getName(64);

        // The state carries the options: a restore after other values brings them back exactly.
        for (auto* p : discrete)
            p->setValue(0.5f);
        host->setState(state);
        for (size_t i = 0; i < discrete.size(); ++i)
            EXPECT_EQ(discrete[i]->getValue(), options[i]) << discrete[i]->getName(64) << " after the restore";
    }
}

namespace
{

// The VST3 wrapper's trailer after a state block: a zero word, its private data, that data's
// size and its mark.
juce::MemoryBlock withWrapperTrailer(juce::MemoryBlock block, const juce::MemoryBlock& privateData,
                                     juce::uint64 statedSize)
{
    const juce::uint64 zero = 0;
    const auto size = juce::ByteOrder::swapIfBigEndian(statedSize);
    block.append(&zero, sizeof(zero));
    block.append(privateData.getData(), privateData.getSize());
    block.append(&size, sizeof(size));
    block.append("JUCEPrivateData", 15);
    return block;
}

// A value tree in the framework's binary form nested `depth` levels: a type, no properties and
// one child per level.
juce::MemoryBlock deepBinaryTree(int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
    {
        out.writeString("x");
        out.writeCompressedInt(0);
        out.writeCompressedInt(i + 1 < depth ? 1 : 0);
    }
    return out.getMemoryBlock();
}
} // namespace

// A project state holding the patch and a deep pile of elements, in the instrument's XML or in
// the wrapper's binary trailer, used to take the host down with a stack overflow. The XML is
// refused before it is read and the patch stays as it was; of the trailer only the wrapper's own
// flat data is read, and a trailer whose size does not fit the block leaves everything alone.
TEST_F(HostTest, DeepNestingInAProjectStateNeverReachesARecursiveReader)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    const auto before = host->getComponentState();
    auto xml = treeOf(before);
    ASSERT_NE(xml, nullptr);
    xml->getChildByName("Filter")->setAttribute("typeId", "comb");
    const auto text = xml->toString().toStdString();
    const auto rootEnd = text.find('>', text.find("<TormelDrizzek")) + 1;
    const auto withInside = [&](const std::string& inner) {
        return text.substr(0, rootEnd) + inner + text.substr(rootEnd);
    };

    for (const auto& refused :
         { withInside(repeatedText("<x>", 200000) + repeatedText("</x>", 200000)),
           withInside(repeatedText("<x>", 200000)), withInside(repeatedText("<x a=\"/>\">", 200000)) })
    {
        host->setComponentState(stateBlockOfText(refused));
        EXPECT_EQ(host->getComponentState(), before);
    }

    // A size beyond the block: nothing in it is trusted.
    host->setComponentState(withWrapperTrailer(blockOf(*xml), deepBinaryTree(4), 0xffffffffffffULL));
    EXPECT_EQ(host->getComponentState(), before);

    // A deep tree as the wrapper's private data: the state itself applies.
    const auto deep = deepBinaryTree(200000);
    host->setComponentState(withWrapperTrailer(blockOf(*xml), deep, deep.getSize()));
    const auto after = treeOf(host->getComponentState());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getChildByName("Filter")->getStringAttribute("typeId"), "comb");
}

#pragma once
// Shared pieces of the fuzz targets that read a state or preset: how an input becomes a host's
// state block or a preset, processors kept for the whole run with a settings folder of their
// own, a baseline state every input starts from, and the checks that turn a silent fault (a
// non-finite sample, a state that does not read back) into a crash the fuzzer reports.
#include "core/PluginProcessor.h"
#include "base/PluginState.h"
#include "base/WellFormedUtf8.h"
#include "base/XmlValueTree.h"
#include "presets/PresetFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace tormeldrizzek::fuzz
{
// Abort with a message the fuzzer's crash report carries.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Sweeps the framework's pool of names when an input ends. A name the input brings (an
// attribute nobody wrote before) would stay pooled until the framework's own sweep half a
// minute later, and the fuzzer runs every input that ends with more allocations than frees a
// second time to look for a leak.
struct PooledNameSweep
{
    PooledNameSweep() = default;
    PooledNameSweep(const PooledNameSweep&) = delete;
    PooledNameSweep& operator=(const PooledNameSweep&) = delete;
    ~PooledNameSweep() { juce::StringPool::getGlobalPool().garbageCollect(); }
};

// A processor kept for the whole run and brought back to its starting state around each input,
// which is far cheaper than a new one: only what a state really changes is rebuilt.
class ProcessorHarness
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 64;

    ProcessorHarness()
    {
        processor = std::make_unique<TormelDrizzekProcessor>();
        processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
        const juce::ScopedLock lock(processor->getStateLock());
        baseline = processor->buildStateTree();
        // Without it each start would look the startup preset up among the presets again; an
        // apply sets the current preset from what the applied state names alone.
        if (auto current = baseline.getChildWithName(currentPresetStateId); current.isValid())
            baseline.removeChild(current, nullptr);
    }

    TormelDrizzekProcessor& get() noexcept { return *processor; }

    // The default state with no voice sounding, so that inputs do not depend on each other. The
    // processor stays prepared: a host's reset silences it without rebuilding the models.
    // `input` is the state tree the input will apply, when there is one: the oscillator and
    // filter types it names are taken into the default state, so its own apply finds them
    // built, which leaves the instrument as a fresh one applying it would (building a type's
    // models is most of what an apply costs). The previous input's finishInput left the
    // processor there already unless the types differ.
    void startInput(const juce::ValueTree& input = {})
    {
        if (!prepared)
        {
            processor->prepareToPlay(sampleRate, blockSize);
            prepared = true;
        }
        auto wanted = baseline.createCopy();
        if (input.hasType(stateRootType))
        {
            copyTypeOf(input, wanted, oscillatorStateId, oscillatorTypeIdPropertyId);
            copyTypeOf(input, wanted, filterStateId, filterTypeIdPropertyId);
        }
        if (!atStart || !sameTypes(wanted, start))
        {
            start = wanted;
            backToStart();
        }
        atStart = false;
    }

    // Back to the input's starting state as soon as the input is done, so that what the input
    // left (its state tree, its tuning) is freed by the input that made it: the fuzzer runs an
    // input that ends with more allocations than frees a second time, looking for a leak.
    void finishInput() { backToStart(); }
    // Plays a chord for a few blocks and checks every sample.
    void renderAndCheck()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int block = 0; block < 4; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
            {
                midi.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8) 100), 0);
                midi.addEvent(juce::MidiMessage::noteOn(1, 67, (juce::uint8) 90), 3);
            }
            if (block == 2)
                midi.addEvent(juce::MidiMessage::noteOff(1, 48), 10);
            processor->processBlock(buffer, midi);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite(buffer.getSample(c, i)))
                        fail("a rendered sample is not finite");
        }
    }

    // The state the processor now holds reads back to itself: saving, restoring and saving
    // again gives the same block.
    void checkRoundTrip()
    {
        juce::MemoryBlock first, second;
        processor->getStateInformation(first);
        processor->setStateInformation(first.getData(), (int) first.getSize());
        processor->getStateInformation(second);
        if (first != second)
        {
            printBlock("first save", first);
            printBlock("second save", second);
            fail("the saved state does not read back to itself");
        }
    }

private:
    void backToStart()
    {
        {
            const juce::ScopedLock lock(processor->getStateLock());
            processor->applyStateTree(start);
        }
        processor->reset();
        atStart = true;
    }

    static bool sameTypes(const juce::ValueTree& a, const juce::ValueTree& b)
    {
        const auto typeOf = [](const juce::ValueTree& tree, const juce::Identifier& node,
                               const juce::Identifier& property) { return tree.getChildWithName(node)[property]; };
        return typeOf(a, oscillatorStateId, oscillatorTypeIdPropertyId)
                   == typeOf(b, oscillatorStateId, oscillatorTypeIdPropertyId)
               && typeOf(a, filterStateId, filterTypeIdPropertyId) == typeOf(b, filterStateId, filterTypeIdPropertyId);
    }

    // A saved block is the framework's 8-byte header followed by the XML text.
    static void printBlock(const char* title, const juce::MemoryBlock& block)
    {
        const auto* text = static_cast<const char*>(block.getData());
        const auto size = block.getSize();
        std::fprintf(stderr, "--- %s\n%.*s\n", title, (int) (size > 8 ? size - 8 : 0), size > 8 ? text + 8 : "");
    }

    // The type named on the first node of that kind, the one an apply reads.
    static void copyTypeOf(const juce::ValueTree& from, juce::ValueTree& to, const juce::Identifier& node,
                           const juce::Identifier& property)
    {
        const auto source = from.getChildWithName(node);
        auto target = to.getChildWithName(node);
        if (source.isValid() && source.hasProperty(property) && target.isValid())
            target.setProperty(property, source[property], nullptr);
    }

    std::unique_ptr<TormelDrizzekProcessor> processor;
    juce::ValueTree baseline;
    juce::ValueTree start; // the baseline with the types of the input being run
    bool prepared = false;
    bool atStart = false; // the processor holds `start` and no voice sounds
};

// The host's state block an input stands for. The first byte picks how the rest is delivered: 0
// as the raw block, anything else as XML text inside the framework's binary wrapper (magic,
// length, text), which is how a real block looks and lets the fuzzer reach the state tree
// instead of stopping at the wrapper check.
inline juce::MemoryBlock hostBlockFromInput(const uint8_t* data, size_t size)
{
    juce::MemoryBlock block;
    if (size == 0)
        return block;
    if (data[0] == 0)
    {
        block.append(data + 1, size - 1);
        return block;
    }
    // A 32-bit magic number and the text length, little-endian, then the UTF-8 text with its
    // terminating zero.
    const juce::uint32 magic = 0x21324356, length = (juce::uint32)(size - 1);
    block.append(&magic, 4);
    block.append(&length, 4);
    block.append(data + 1, size - 1);
    block.append("", 1);
    return block;
}

// The state tree setStateInformation would apply from a block, read the same way; invalid when
// it would apply none.
inline juce::ValueTree stateTreeOfBlock(const juce::MemoryBlock& block)
{
    if (!isReadableStateBlock(block.getData(), (int) block.getSize()))
        return {};
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    if (xml == nullptr || !xml->hasTagName(stateRootType.toString()))
        return {};
    return valueTreeFromXml(*xml);
}

// Reads an input as a preset document, as from a user's presets folder, and checks what is
// accepted: it holds a state tree, and what the preset manager writes from it reads again. (Not
// necessarily as the same tree: the framework's XML reader accepts malformed character
// references that no writer makes.) False when the document is refused or not text.
inline bool parsePresetInput(const uint8_t* data, size_t size, PresetInfo& info)
{
    // Text that is not well-formed UTF-8 never becomes a string here: the framework's string
    // type would read past its end (a file's bytes must be checked before they are decoded).
    if (!isWellFormedUtf8(reinterpret_cast<const char*>(data), size))
        return false;
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) size);
    juce::String error;
    if (!presetFile::parseXml(text, "Fuzzed", info, error))
    {
        if (error.isEmpty())
            fail("a refused preset gave no sentence");
        return false;
    }
    if (!info.state.hasType(stateRootType))
        fail("an accepted preset holds no state tree");
    const auto written = presetFile::wrap(info.state, info.name, info.bank).toXmlString();
    PresetInfo again;
    if (!presetFile::parseXml(written, "Fuzzed", again, error))
        fail("a preset written from an accepted one does not read back");
    return true;
}

// The harness whose processor already holds the oscillator type `input` names (the default type
// when it names none), so that moving between inputs of different types rebuilds nothing: one
// per type, made when first needed. Never destroyed, nor is the framework, since libFuzzer leaves
// through exit() and the framework's singletons must not be torn down under it.
inline ProcessorHarness& harness(const juce::ValueTree& input = {})
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static const bool isolated = [] {
        // Settings and presets of the machine running the fuzzer must not leak in.
        const auto folder = juce::File::createTempFile("td-fuzz");
        folder.createDirectory();
        setenv("TD_SETTINGS_DIR", folder.getFullPathName().toRawUTF8(), 1);
        setenv("TD_PRESETS_DIR", folder.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    static auto& byType = *new std::map<int, ProcessorHarness*>();
    juce::ignoreUnused(framework, isolated);

    int type = 0;
    if (input.hasType(stateRootType))
        if (const auto oscillator = input.getChildWithName(oscillatorStateId);
            oscillator.isValid() && oscillator.hasProperty(oscillatorTypeIdPropertyId))
            type = stateIds::oscillatorTypeFromId(oscillator[oscillatorTypeIdPropertyId].toString());
    auto*& instance = byType[type];
    if (instance == nullptr)
        instance = new ProcessorHarness();
    return *instance;
}
} // namespace tormeldrizzek::fuzz

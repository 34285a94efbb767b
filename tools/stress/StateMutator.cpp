/*
 * Builds damaged or unusual state blocks for restore tests, all drawn from the one juce::Random
 * the owner passes in, so the owner's seeding fixes every choice made here. withRandomTypes and
 * mutated parse a saved block with the framework's XML reader, edit the tree and write it back
 * through toBlock. mutated repeats mutateOnce, which picks its target through randomElement and
 * its values through oddValue and the tables below. randomBlock needs no input.
 */
#include "stress/StateMutator.h"

namespace tormeldrizzek::stress
{
namespace
{
const char* const oscillatorIds[] = { "classic",      "geometric",   "arithmetic",     "modulation",
                                      "split-string", "resynthesis", "karplus-strong", "no-such-model" };
const char* const filterIds[] = { "teebee-lpf", "bypass", "four-pole-bpf", "four-pole-ladder-lpf", "two-pole-hpf",
                                  "formant",    "notch",  "comb",          "no-such-filter" };
const char* const waveformIds[] = { "sine",        "warm",      "triangle",     "semisine",  "sawtooth",
                                    "square",      "pulse-1-3", "pulse-1-4",    "pulse-1-5", "golden",
                                    "majminstack", "major",     "neutralstack", "primes",    "" };
// A well-formed seven-note scale first, then texts with a negative count, fewer pitches than the
// count, a huge value, a zero ratio and a tiny period.
const char* const scaleTexts[] = {
    "Just\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n",
    "Bad count\n-3\n100.0\n",
    "Too few\n5\n100.0\n200.0\n",
    "Huge\n1\n1e300.0\n",
    "Zero\n1\n0/1\n",
    "Tiny period\n2\n0.000001\n0.000002\n",
    "",
};
// A twelve-key mapping with unmapped keys, a zero-size mapping, a near-zero reference frequency
// and one with values at the int limit.
const char* const mappingTexts[] = {
    "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n",
    "0\n0\n127\n60\n69\n440.0\n0\n",
    "1\n0\n127\n60\n60\n1e-300\n1\nx\n",
    "3\n0\n127\n60\n60\n261.6\n2147483647\n0\n2147483646\n1\n",
    "",
};

template <size_t N>
const char* pick(juce::Random& random, const char* const (&table)[N])
{
    // nextInt(N) gives 0 to N-1, so every entry, the last one included, is equally likely.
    return table[random.nextInt((int) N)];
}
} // namespace

juce::MemoryBlock StateMutator::toBlock(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // Written in the same binary wrapper that withRandomTypes and mutated read back with
    // getXmlFromBinary.
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

juce::MemoryBlock StateMutator::withRandomTypes(const juce::MemoryBlock& state)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return state;
    auto* oscillator = xml->getChildByName("Oscillator");
    // A missing node is created so the new type always reaches the restore.
    if (oscillator == nullptr)
        oscillator = xml->createNewChildElement("Oscillator");
    // Mostly known ids; the last entry of each table is one no build knows.
    oscillator->setAttribute("typeId", pick(random, oscillatorIds));
    oscillator->setAttribute("waveformId", pick(random, waveformIds));
    // The range's end is exclusive, so quality runs from -100 to 999, negatives included.
    oscillator->setAttribute("quality", random.nextInt({ -100, 1000 }));
    auto* filter = xml->getChildByName("Filter");
    if (filter == nullptr)
        filter = xml->createNewChildElement("Filter");
    filter->setAttribute("typeId", pick(random, filterIds));
    return toBlock(*xml);
}

juce::String StateMutator::oddValue()
{
    // nextInt(12) yields 0 to 11, so the default branch stands for case 11 alone.
    switch (random.nextInt(12))
    {
        case 0:
            return {};
        case 1:
            return "nan";
        case 2:
            return "inf";
        case 3:
            return "-inf";
        case 4:
            return "1e30";
        case 5:
            return "-1e30";
        case 6:
            return juce::String(random.nextInt());
        case 7:
            // Values from -0.5 to just under 1.5, straddling both ends of a 0 to 1 range.
            return juce::String(random.nextDouble() * 2.0 - 0.5);
        case 8:
            // Between 1 and 400 nines, far past what a double or int can hold exactly.
            return juce::String::repeatedString("9", 1 + random.nextInt(400));
        case 9:
            return "0x7fffffff";
        case 10:
            return pick(random, oscillatorIds);
        default:
        {
            juce::String s;
            // The count is 0 to 39, so the string may be empty; code points start at 1, so none is
            // a NUL.
            for (int i = random.nextInt(40); --i >= 0;)
                s += (juce::juce_wchar)(1 + random.nextInt(0x2FFF));
            return s;
        }
    }
}

juce::XmlElement* StateMutator::randomElement(juce::XmlElement& root)
{
    const int children = root.getNumChildElements();
    // The root is picked when it has no children, and otherwise one time in six; only direct
    // children are ever picked.
    if (children == 0 || random.nextInt(6) == 0)
        return &root;
    return root.getChildElement(random.nextInt(children));
}

void StateMutator::mutateOnce(juce::XmlElement& root)
{
    auto* element = randomElement(root);
    // Nine cases, with cases 0 and 1 sharing a body, so rewriting an existing attribute is twice
    // as likely as any other change.
    switch (random.nextInt(9))
    {
        case 0: // an existing attribute gets an odd value
        case 1:
            if (element->getNumAttributes() > 0)
                element->setAttribute(element->getAttributeName(random.nextInt(element->getNumAttributes())),
                                      oddValue());
            break;
        case 2: // a new attribute
            element->setAttribute(juce::String("a") + juce::String(random.nextInt(100)), oddValue());
            break;
        case 3: // a node goes missing
            if (element != &root)
                root.removeChildElement(element, true);
            break;
        case 4: // a node appears twice
            if (element != &root)
                root.addChildElement(new juce::XmlElement(*element));
            break;
        case 5: // a parameter node with an odd id or value
        {
            auto* param = root.createNewChildElement("PARAM");
            param->setAttribute("id", random.nextBool() ? oddValue() : juce::String("cutoff"));
            param->setAttribute("value", oddValue());
            break;
        }
        case 6: // a broken or unusual tuning
        {
            auto* tuning = root.getChildByName("Tuning");
            if (tuning == nullptr)
                tuning = root.createNewChildElement("Tuning");
            tuning->setAttribute("scl", pick(random, scaleTexts));
            tuning->setAttribute("kbm", pick(random, mappingTexts));
            tuning->setAttribute("sourceId", random.nextBool() ? juce::String("scala") : oddValue());
            break;
        }
        case 7: // nesting where none is expected
            // When element is the root, the root gains a child with its own tag.
            element->addChildElement(new juce::XmlElement(root.getTagName()));
            break;
        default: // the version moves
            // The range's end is exclusive: versions from -5 to 49.
            root.setAttribute("version", random.nextInt({ -5, 50 }));
            break;
    }
}

juce::MemoryBlock StateMutator::mutated(const juce::MemoryBlock& state)
{
    // Copied first, so a block that does not parse can still receive byte damage below.
    juce::MemoryBlock block = state;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int) state.getSize()))
    {
        for (int i = 1 + random.nextInt(8); --i >= 0;)
            mutateOnce(*xml);
        block = toBlock(*xml);
    }
    // One time in four, 1 to 6 bytes are overwritten with random values; a position may be hit
    // twice.
    if (block.getSize() > 0 && random.nextInt(4) == 0)
        for (int i = 1 + random.nextInt(6); --i >= 0;)
            block[random.nextInt((int) block.getSize())] = (char) random.nextInt(256);
    return block;
}

juce::MemoryBlock StateMutator::randomBlock()
{
    // 0 to 4095 bytes.
    juce::MemoryBlock block((size_t) random.nextInt(4096), false);
    random.fillBitsRandomly(block.getData(), block.getSize());
    // The header needs eight bytes; its length field is 0 to 8191, so it seldom matches the bytes
    // that follow.
    if (random.nextBool() && block.getSize() >= 8)
    {
        const juce::uint32 magic = 0x21324356, length = (juce::uint32) random.nextInt(8192);
        block.copyFrom(&magic, 0, 4);
        block.copyFrom(&length, 4, 4);
    }
    return block;
}
} // namespace tormeldrizzek::stress

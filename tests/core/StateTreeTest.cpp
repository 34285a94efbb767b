// The state tree: its layout, exact round trips, tolerant reads, refused blocks and host notices.
#include "support/ProcessorTestSupport.h"
#include "support/StateBlock.h"

#include "base/PluginState.h"
#include "base/XmlNestingGuard.h"

#include <cmath>
#include <sys/stat.h>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
// Returns the block a host would store, as getStateInformation produces it.
juce::MemoryBlock saveState(TormelDrizzekProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

juce::ValueTree stateOf(TormelDrizzekProcessor& p)
{
    // Takes the processor's state lock for the whole build of the tree.
    const juce::ScopedLock lock(p.getStateLock());
    return p.buildStateTree();
}

// Wraps the tree's XML in the framework's binary wrapper, so a hand-edited tree reaches
// setStateInformation the same way a host's saved block would.
void restoreTree(TormelDrizzekProcessor& p, const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*tree.createXml(), block);
    p.setStateInformation(block.getData(), (int) block.getSize());
}

// Shorthand for the support helper that sets a parameter.
constexpr auto& setParameter = setParameterValue;

float parameterValue(TormelDrizzekProcessor& p, const char* id)
{
    // Reads the parameter's atomic raw value, in the parameter's own range rather than normalised.
    return p.getParameterTree().getRawParameterValue(id)->load();
}

// This process's own folder for the files it writes: test processes run side by side, and a
// fixed name under the shared temporary folder would be read and written by all of them at once.
juce::File scratchFile(const juce::String& name)
{
    // Made once, on the first call, and shared by every later call in this process.
    static const TempFolder scratch{ "td-state-tree" };
    return scratch.folder.getChildFile(name);
}

juce::File writeTemp(const juce::String& name, const juce::String& text)
{
    auto f = scratchFile(name);
    f.replaceWithText(text, false, false, "\n");
    return f;
}

// A 19-tone equal scale: each step is 1200/19 ≈ 63.158 cents, and the 19th degree is the 2/1
// octave.
const char* nineteenEdo = "! 19.scl\n19 equal divisions\n19\n"
                          "63.15789\n126.31579\n189.47368\n252.63158\n315.78947\n378.94737\n442.10526\n"
                          "505.26316\n568.42105\n631.57895\n694.73684\n757.89474\n821.05263\n884.21053\n"
                          "947.36842\n1010.52632\n1073.68421\n1136.84211\n2/1\n";
} // namespace

class StateTree : public ProcessorFixture<>
{
};

TEST_F(StateTree, FreshInstanceLayout)
{
    TormelDrizzekProcessor p;
    const auto tree = stateOf(p);
    EXPECT_EQ(tree.getType(), stateRootType);
    // The root carries the tree's type and version 1, the version this build writes.
    EXPECT_EQ((int) tree[stateVersionPropertyId], 1);
    int params = 0;
    for (const auto& child : tree)
        if (child.hasType(parameterStateId))
            ++params;
    // There is one PARAM node per parameter of this build, so adding or removing a parameter
    // changes this count.
    EXPECT_EQ(params, 61);
    // The three own nodes follow the parameters, in this order.
    const int n = tree.getNumChildren();
    // Stays n if no own node is found, which the ASSERT_GE below then reports as fewer than three.
    int firstOwn = n;
    for (int i = 0; i < n; ++i)
        if (!tree.getChild(i).hasType(parameterStateId))
        {
            firstOwn = i;
            break;
        }
    ASSERT_GE(n - firstOwn, 3);
    EXPECT_EQ(tree.getChild(firstOwn).getType(), filterStateId);
    EXPECT_EQ(tree.getChild(firstOwn + 1).getType(), oscillatorStateId);
    EXPECT_EQ(tree.getChild(firstOwn + 2).getType(), tuningStateId);

    // A fresh instance has the bypass filter and the classic oscillator with the semisine waveform
    // at quality 512. It also has the built-in scale and mapping, stored by id and text.
    EXPECT_EQ(tree.getChildWithName(filterStateId)[filterTypeIdPropertyId].toString(), "bypass");
    const auto osc = tree.getChildWithName(oscillatorStateId);
    EXPECT_EQ(osc[oscillatorTypeIdPropertyId].toString(), "classic");
    EXPECT_EQ(osc[classicWaveformIdPropertyId].toString(), "semisine");
    EXPECT_EQ((int) osc[qualityPropertyId], 512);
    const auto tuning = tree.getChildWithName(tuningStateId);
    EXPECT_EQ(tuning[tuningSourceIdPropertyId].toString(), "scala");
    EXPECT_EQ(tuning[sclTextPropertyId].toString(), juce::String(TuningManager::builtInScaleText));
    EXPECT_EQ(tuning[kbmTextPropertyId].toString(), juce::String(TuningManager::builtInMappingText));
}

TEST_F(StateTree, SaveRestoreSaveIsByteIdenticalAndRestoresEverything)
{
    TormelDrizzekProcessor a;
    setParameter(a, "attack", 0.5f);
    setParameter(a, "cutoff", 800.0f);
    setParameter(a, "mono", 2.0f);
    setParameter(a, "geometricInterval", 500.0f);
    a.setOscillatorType(OscillatorType::modulation);
    a.setFilterType(6);
    a.setClassicWaveform(9);
    a.setQuality(128);
    juce::String error;
    const auto scl = writeTemp("td-19.scl", nineteenEdo);
    // false loads a scale file here; TuningFileLoads passes true for a keyboard mapping.
    ASSERT_TRUE(a.loadTuningFile(false, scl, error)) << error;
    a.setTuningSource(TuningSource::twelveEd2);
    const auto first = saveState(a);

    TormelDrizzekProcessor b;
    b.setStateInformation(first.getData(), (int) first.getSize());
    // Restoring and saving again must give the very bytes of the first save, so no value may be
    // rounded or reordered on the way.
    EXPECT_EQ(saveState(b), first);
    EXPECT_EQ(b.getOscillatorType(), OscillatorType::modulation);
    EXPECT_EQ(b.getFilterType(), 6);
    EXPECT_EQ(b.getClassicWaveform(), 9);
    EXPECT_EQ(b.getQuality(), 128);
    EXPECT_EQ(b.getTuningSource(), TuningSource::twelveEd2);
    // Parameters pass through the normalised range, so they are compared within a tolerance.
    EXPECT_NEAR(parameterValue(b, "attack"), 0.5f, 1e-6);
    EXPECT_NEAR(parameterValue(b, "cutoff"), 800.0f, 1e-2);
    EXPECT_EQ(b.getTuningManager().getSclText(), std::string(nineteenEdo));
    // A fresh processor restored once has a state generation of exactly one.
    EXPECT_EQ(b.stateGeneration.load(), 1);
    scl.deleteFile();
}

TEST_F(StateTree, AStateThatKeepsTheTuningLeavesItInForceAndOneThatChangesItPublishes)
{
    TormelDrizzekProcessor p;
    juce::String error;
    const auto scl = writeTemp("td-19c.scl", nineteenEdo);
    ASSERT_TRUE(p.loadTuningFile(false, scl, error)) << error;
    scl.deleteFile();
    const auto nineteen = saveState(p);
    // The generation counts published tunings; restoring an identical tuning must not raise it.
    const auto loaded = p.getTuningManager().getGeneration();
    const double e4 = p.getTuningManager().frequencyForNote(64);

    // Restoring the very state again (a host reloading its project) keeps the tuning in force.
    p.setStateInformation(nineteen.getData(), (int) nineteen.getSize());
    // The same bytes must give the same generation and an identical note 64 frequency, compared
    // exactly.
    EXPECT_EQ(p.getTuningManager().getGeneration(), loaded);
    EXPECT_EQ(p.getTuningManager().frequencyForNote(64), e4);
    EXPECT_EQ(saveState(p), nineteen);

    // Another tuning is read and published, and the first one again after it.
    TormelDrizzekProcessor fresh;
    const auto twelve = saveState(fresh);
    p.setStateInformation(twelve.getData(), (int) twelve.getSize());
    EXPECT_EQ(p.getTuningManager().getGeneration(), loaded + 1);
    // A fresh instance's standard tuning puts note 64 five semitones below 440 Hz, about 329.63
    // Hz.
    EXPECT_NEAR(p.getTuningManager().frequencyForNote(64), 440.0 * std::exp2(-5.0 / 12.0), 1e-9);
    p.setStateInformation(nineteen.getData(), (int) nineteen.getSize());
    // Going back to the 19-tone state publishes again, so the generation rises a second time.
    EXPECT_EQ(p.getTuningManager().getGeneration(), loaded + 2);
    EXPECT_EQ(p.getTuningManager().frequencyForNote(64), e4);
    EXPECT_EQ(saveState(p), nineteen);
}

TEST_F(StateTree, TolerantReads)
{
    struct Case
    {
        const char* filter;
        const char* osc;
        const char* wave;
        const char* source;
        int quality;
        int expFilter;
        int expOsc;
        int expWave;
        TuningSource expSource;
        int expQuality;
    };
    // Spellings are matched exactly: comb gives 7, but Comb and an empty id give 0. split-string
    // reads as karplus-strong (4), unknown waveforms give 0 and unknown sources give scala.
    // Quality 20 is raised to 64, 9999 is lowered to 512 and 100 is kept.
    const Case cases[] = {
        { "comb", "karplus-strong", "primes", "mts-esp", 256, 7, 4, 13, TuningSource::mtsEsp, 256 },
        { "Comb", "sawtooth", "nope", "SCALA", 20, 0, 0, 0, TuningSource::scala, 64 },
        { "", "resynthesis", "sine", "12ed2", 9999, 0, 5, 0, TuningSource::twelveEd2, 512 },
        { "four-pole-ladder-lpf", "split-string", "golden", "xyz", 100, 3, 4, 9, TuningSource::scala, 100 },
    };
    for (const auto& c : cases)
    {
        TormelDrizzekProcessor p;
        auto tree = stateOf(p);
        tree.getChildWithName(filterStateId).setProperty(filterTypeIdPropertyId, c.filter, nullptr);
        auto osc = tree.getChildWithName(oscillatorStateId);
        osc.setProperty(oscillatorTypeIdPropertyId, c.osc, nullptr);
        osc.setProperty(classicWaveformIdPropertyId, c.wave, nullptr);
        osc.setProperty(qualityPropertyId, c.quality, nullptr);
        tree.getChildWithName(tuningStateId).setProperty(tuningSourceIdPropertyId, c.source, nullptr);
        // Each case restores onto its own fresh processor, so no case sees the previous one's
        // values.
        restoreTree(p, tree);
        SCOPED_TRACE(juce::String(c.filter) + " " + c.osc);
        EXPECT_EQ(p.getFilterType(), c.expFilter);
        EXPECT_EQ((int) p.getOscillatorType(), c.expOsc);
        EXPECT_EQ(p.getClassicWaveform(), c.expWave);
        EXPECT_EQ(p.getTuningSource(), c.expSource);
        EXPECT_EQ(p.getQuality(), c.expQuality);
    }
}

TEST_F(StateTree, MissingValuesTakeDefaultsAndUnknownChildrenStay)
{
    TormelDrizzekProcessor p;
    setParameter(p, "attack", 2.0f);
    setParameter(p, "release", 3.0f);
    p.setOscillatorType(OscillatorType::geometric);
    auto tree = stateOf(p);
    // attack loses its value, release disappears altogether.
    tree.getChildWithProperty(parameterIdPropertyId, "attack").removeProperty(parameterValuePropertyId, nullptr);
    tree.removeChild(tree.getChildWithProperty(parameterIdPropertyId, "release"), nullptr);
    // A child of an unknown type and a PARAM node for no known parameter must both survive,
    // untouched, into the next save.
    juce::ValueTree extra("FutureThing");
    extra.setProperty("x", 1, nullptr);
    tree.appendChild(extra, nullptr);
    juce::ValueTree orphan(parameterStateId);
    orphan.setProperty(parameterIdPropertyId, "noSuchParameter", nullptr);
    orphan.setProperty(parameterValuePropertyId, 5, nullptr);
    tree.appendChild(orphan, nullptr);
    tree.removeChild(tree.getChildWithName(oscillatorStateId), nullptr);
    restoreTree(p, tree);

    // Defaults pass through the normalised range, so they may move in the last bits.
    EXPECT_NEAR(parameterValue(p, "attack"), 0.001f, 1e-6f);
    EXPECT_NEAR(parameterValue(p, "release"), 0.25f, 1e-6f);
    EXPECT_EQ(p.getOscillatorType(), OscillatorType::geometric); // no Oscillator node: unchanged
    const auto saved = stateOf(p);
    EXPECT_TRUE(saved.getChildWithName("FutureThing").isValid());
    EXPECT_TRUE(saved.getChildWithProperty(parameterIdPropertyId, "noSuchParameter").isValid());
}

TEST_F(StateTree, OnlyRootAndVersionResetsParametersAndKeepsTheRest)
{
    TormelDrizzekProcessor p;
    setParameter(p, "decay", 4.0f);
    p.setFilterType(2);
    const auto generation = p.stateGeneration.load();
    juce::ValueTree bare(stateRootType);
    bare.setProperty(stateVersionPropertyId, 1, nullptr);
    restoreTree(p, bare);
    // The bare tree names no parameters, so each one takes its default (decay 0.1). With no Filter
    // node, filter type 2 stays.
    EXPECT_NEAR(parameterValue(p, "decay"), 0.1f, 1e-6f);
    EXPECT_EQ(p.getFilterType(), 2);
    // Even a bare state counts as one restore.
    EXPECT_EQ(p.stateGeneration.load(), generation + 1);
}

TEST_F(StateTree, NewerVersionLogsOnceAndLoads)
{
    TormelDrizzekProcessor p;
    auto tree = stateOf(p);
    tree.setProperty(stateVersionPropertyId, 2, nullptr);
    tree.getChildWithName(filterStateId).setProperty(filterTypeIdPropertyId, "notch", nullptr);
    StderrCapture capture;
    restoreTree(p, tree);
    const auto text = capture.finish();
    // The notice ends in CR LF; the second find below checks that it is written only once.
    const std::string line = "Tormel Drizzek: state version 2 is newer than this build's 1; loading best-effort.\r\n";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
    // notch maps to filter type 6, which shows the tree still loaded despite the newer version.
    EXPECT_EQ(p.getFilterType(), 6);
}

TEST_F(StateTree, BadBlocksChangeNothing)
{
    TormelDrizzekProcessor p;
    setParameter(p, "attack", 1.5f);
    p.setOscillatorType(OscillatorType::arithmetic);
    const auto before = saveState(p);
    const auto generation = p.stateGeneration.load();

    std::vector<juce::MemoryBlock> blocks;
    blocks.emplace_back(); // empty
    {
        // A fixed seed keeps the random block the same on every run.
        juce::Random r(7);
        juce::MemoryBlock m(4096);
        r.fillBitsRandomly(m.getData(), m.getSize());
        blocks.push_back(m); // random bytes
    }
    {
        auto m = before;
        // Flipping bits of the first byte breaks the wrapper's magic number at the start of the
        // block.
        static_cast<char*>(m.getData())[0] ^= 0x5a;
        blocks.push_back(m); // wrong magic
    }
    // Half the bytes, so the XML text stops mid-document.
    blocks.emplace_back(before.getData(), before.getSize() / 2); // truncated XML
    {
        juce::ValueTree other("SomethingElse");
        juce::MemoryBlock m;
        juce::AudioProcessor::copyXmlToBinary(*other.createXml(), m);
        // A well-formed block whose root is not the state type.
        blocks.push_back(m); // another root
    }
    StderrCapture capture;
    for (const auto& block : blocks)
        p.setStateInformation(block.getData(), (int) block.getSize());
    // All five blocks are refused silently, with nothing written to stderr.
    EXPECT_EQ(capture.finish(), "");

    {
        // Root types are matched case-sensitively, and this one is logged as unknown.
        juce::ValueTree lower("tormeldrizzek"); // differs only in letter case
        StderrCapture caseCapture;
        restoreTree(p, lower);
        EXPECT_NE(caseCapture.finish().find("Tormel Drizzek: state tree has an unknown root: tormeldrizzek\r\n"),
                  std::string::npos);
    }
    // After all six blocks, the state saves to the bytes taken before them.
    EXPECT_EQ(saveState(p), before);
    // No refused block counts as a restore.
    EXPECT_EQ(p.stateGeneration.load(), generation);

    // A stated length beyond the data is read as far as the data goes: the same state again.
    auto longer = before;
    // The second 32-bit word is the stated text length after the magic number; here it is set far
    // beyond the block's end.
    static_cast<juce::uint32*>(longer.getData())[1] = 0x7fffffff;
    p.setStateInformation(longer.getData(), (int) longer.getSize());
    EXPECT_EQ(saveState(p), before);
}

TEST_F(StateTree, BrokenStoredTuningLogsAndTheRestLoads)
{
    TormelDrizzekProcessor p;
    auto tree = stateOf(p);
    // This scale text declares three pitches but lists one, so it cannot be parsed.
    tree.getChildWithName(tuningStateId).setProperty(sclTextPropertyId, "! bad\nbad\n3\n100.0\n", nullptr);
    tree.getChildWithName(filterStateId).setProperty(filterTypeIdPropertyId, "comb", nullptr);
    StderrCapture capture;
    restoreTree(p, tree);
    EXPECT_NE(capture.finish().find("Tormel Drizzek: stored tuning could not be parsed: "), std::string::npos);
    EXPECT_EQ(p.getFilterType(), 7);
    // The scale in force before (the built-in one) stays, while the filter from the same tree
    // applies.
    EXPECT_EQ(p.getTuningManager().getSclText(), std::string(TuningManager::builtInScaleText));
}

TEST_F(StateTree, HostNoticesOnePerRealChangeNoneWhileApplying)
{
    TormelDrizzekProcessor p;
    NoticeCounter counter(p);
    // None of these calls may produce a host notice; only the oscillator change below does,
    // exactly once.
    p.setOscillatorType(OscillatorType::classic); // unchanged
    p.setFilterType(1);
    p.setQuality(512);
    p.setClassicWaveform(3);
    p.setTuningSource(TuningSource::scala);
    p.setTuningLocked(true);
    p.setTuningLocked(false);
    EXPECT_EQ(counter.notices, 0);

    p.setOscillatorType(OscillatorType::geometric);
    EXPECT_EQ(counter.notices, 1);

    counter.notices = 0;
    auto tree = stateOf(p);
    tree.getChildWithName(oscillatorStateId).setProperty(oscillatorTypeIdPropertyId, "modulation", nullptr);
    tree.getChildWithName(filterStateId).setProperty(filterTypeIdPropertyId, "comb", nullptr);
    // Applying a state changes values without notifying the host, even though two of them change
    // here.
    restoreTree(p, tree);
    EXPECT_EQ(counter.notices, 0);
    EXPECT_EQ(p.getOscillatorType(), OscillatorType::modulation);
}

TEST_F(StateTree, TuningFileLoads)
{
    TormelDrizzekProcessor p;
    NoticeCounter counter(p);
    juce::String error;
    // Keyboard mapping text; its name comes from the file name without extension, td-map.
    const auto kbm = writeTemp("td-map.kbm", "! map\n0\n0\n127\n60\n69\n440.0\n0\n");
    ASSERT_TRUE(p.loadTuningFile(true, kbm, error)) << error;
    EXPECT_EQ(p.getTuningManager().getKbmName(), "td-map");
    EXPECT_EQ(p.getTuningManager().getSclText(), std::string(TuningManager::builtInScaleText)); // scale kept
    EXPECT_EQ(counter.notices, 1);

    const auto scl = writeTemp("td-19b.scl", nineteenEdo);
    const auto missing = scratchFile("td-missing.kbm");
    missing.deleteFile();
    // When one of the two files is missing, neither applies, so the scale stays built in.
    EXPECT_FALSE(p.loadTuningFiles(&scl, &missing, error));
    EXPECT_EQ(error, "td-missing.kbm could not be found.");
    EXPECT_EQ(p.getTuningManager().getSclText(), std::string(TuningManager::builtInScaleText));

    const auto empty = writeTemp("td-empty.scl", "");
    // An empty file reports that it could not be read, the same message the FIFO case below
    // expects.
    EXPECT_FALSE(p.loadTuningFile(false, empty, error));
    EXPECT_EQ(error, "td-empty.scl could not be read.");

    const auto broken = writeTemp("td-broken.scl", "! x\nx\n2\n100.0\n");
    EXPECT_FALSE(p.loadTuningFile(false, broken, error));
    // Any message will do; the text of a parse error is not pinned here.
    EXPECT_TRUE(error.isNotEmpty());
    EXPECT_EQ(p.getTuningManager().getSclText(), std::string(TuningManager::builtInScaleText));
    // Failed loads give no notice, so the count is still the one from the mapping.
    EXPECT_EQ(counter.notices, 1);

    p.setTuningSource(TuningSource::mtsEsp);
    // resetTuning leaves the chosen tuning source as it is.
    p.resetTuning();
    EXPECT_EQ(p.getTuningSource(), TuningSource::mtsEsp);
    for (auto f : { kbm, scl, empty, broken })
        f.deleteFile();
}

TEST_F(StateTree, ALatin1ScaleFileReadsAsLatin1AndSavesBackAsItApplied)
{
    // "Zarlino \xe9tendu" in Latin-1, ending in a byte that would lead a UTF-8 sequence.
    const char latin1[] = "! z.scl\nZarlino \xe9tendu\n2\n!\n702.0\n2/1\n!\xe9";
    // Written as raw bytes, so the file keeps its Latin-1 encoding rather than UTF-8.
    auto file = scratchFile("td-latin1.scl");
    ASSERT_TRUE(file.replaceWithData(latin1, sizeof(latin1) - 1));

    TormelDrizzekProcessor p;
    juce::String error;
    ASSERT_TRUE(p.loadTuningFile(false, file, error)) << error;
    const auto text = juce::String::fromUTF8(p.getTuningManager().getSclText().c_str());
    // The text in force is held as UTF-8, in which é takes two bytes.
    EXPECT_TRUE(text.contains(juce::String::fromUTF8("Zarlino \xc3\xa9tendu")));
    EXPECT_TRUE(text.endsWith(juce::String::fromUTF8("!\xc3\xa9")));

    const auto first = saveState(p);
    TormelDrizzekProcessor q;
    q.setStateInformation(first.getData(), (int) first.getSize());
    EXPECT_EQ(q.getTuningManager().getSclText(), p.getTuningManager().getSclText());
    // A second instance reads the saved UTF-8 text back and saves the same bytes again.
    EXPECT_EQ(saveState(q), first);
    file.deleteFile();
}

TEST_F(StateTree, AScaleNameThatIsNotARegularFileCannotBeRead)
{
    const auto fifo = scratchFile("td-fifo.scl");
    fifo.deleteFile();
    // A named pipe readable only by its owner; opening it for reading would block until a writer
    // comes.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    TormelDrizzekProcessor p;
    juce::String error;
    EXPECT_FALSE(p.loadTuningFile(false, fifo, error)); // returns instead of waiting for a writer
    EXPECT_EQ(error, "td-fifo.scl could not be read.");
    fifo.deleteFile();
}

TEST_F(StateTree, OutOfRangeValuesAreLimitedSoTheStateSavesBackWhatApplied)
{
    TormelDrizzekProcessor p;
    auto tree = stateOf(p);
    // Values beyond the parameters' ranges are limited on restore, so the saved state reloads
    // unchanged; cutoff stops at 18000.
    tree.getChildWithProperty(parameterIdPropertyId, "splitDecay").setProperty(parameterValuePropertyId, 0.0, nullptr);
    tree.getChildWithProperty(parameterIdPropertyId, "cutoff").setProperty(parameterValuePropertyId, 1.0e9, nullptr);
    restoreTree(p, tree);
    // The first save after the restore must already hold the limited values; q saving the same
    // bytes proves they read back.
    const auto first = saveState(p);
    TormelDrizzekProcessor q;
    q.setStateInformation(first.getData(), (int) first.getSize());
    EXPECT_EQ(saveState(q), first);
    EXPECT_FLOAT_EQ(parameterValue(p, "cutoff"), 18000.0f);
}

TEST_F(StateTree, AParameterIdOnAnotherNodeSetsNoParameterAndTheStateReadsBack)
{
    // No writer puts a parameter's id on the Filter, Oscillator, Tuning or CurrentPreset node,
    // or on a node of a kind this build does not know; a state that does must still apply its
    // PARAM value (or the default when there is none) and save what reads back to the same bytes.
    struct Case
    {
        const char* node;
        bool paramPresent;
    };
    // Each case puts the id attack with value 2.0 on a node that is not a PARAM node, with or
    // without the real attack node at 1.5. Only the real value, or the default 0.001, may apply.
    for (const auto c :
         { Case{ "Filter", false }, Case{ "Oscillator", false }, Case{ "Tuning", true }, Case{ "CurrentPreset", false },
           Case{ "Filter", true }, Case{ "FutureThing", false }, Case{ "FutureThing", true } })
    {
        TormelDrizzekProcessor p;
        auto tree = stateOf(p);
        tree.getChildWithProperty(parameterIdPropertyId, "attack").setProperty(parameterValuePropertyId, 1.5, nullptr);
        if (!c.paramPresent)
            tree.removeChild(tree.getChildWithProperty(parameterIdPropertyId, "attack"), nullptr);
        juce::ValueTree impostor(c.node);
        // An existing node of that type is reused, so the tree never holds a second Filter,
        // Oscillator or Tuning node.
        if (auto existing = tree.getChildWithName(c.node); existing.isValid())
            impostor = existing;
        else
            tree.addChild(impostor, 0, nullptr);
        impostor.setProperty(parameterIdPropertyId, "attack", nullptr);
        impostor.setProperty(parameterValuePropertyId, 2.0, nullptr);
        // Before every PARAM node, where a search by id finds it first.
        tree.moveChild(tree.indexOf(impostor), 0, nullptr);
        restoreTree(p, tree);

        const float expected = c.paramPresent ? 1.5f : 0.001f; // the default when missing
        EXPECT_NEAR(parameterValue(p, "attack"), expected, 1e-6f) << c.node;
        const auto first = saveState(p);
        TormelDrizzekProcessor q;
        q.setStateInformation(first.getData(), (int) first.getSize());
        EXPECT_EQ(saveState(q), first) << c.node;
        EXPECT_NEAR(parameterValue(q, "attack"), expected, 1e-6f) << c.node;
    }
}

TEST_F(StateTree, ARepeatedParameterTakesItsFirstValueAndTheStateReadsBack)
{
    TormelDrizzekProcessor p;
    auto tree = stateOf(p);
    tree.getChildWithProperty(parameterIdPropertyId, "attack").setProperty(parameterValuePropertyId, 1.5, nullptr);
    juce::ValueTree repeated(parameterStateId);
    repeated.setProperty(parameterIdPropertyId, "attack", nullptr);
    // The second attack node holds a value near the default, so taking it instead of the first
    // would show up as 0.001.
    repeated.setProperty(parameterValuePropertyId, 0.0010000080624, nullptr);
    tree.appendChild(repeated, nullptr);
    restoreTree(p, tree);

    EXPECT_NEAR(parameterValue(p, "attack"), 1.5f, 1e-6f);
    const auto saved = stateOf(p);
    int attackNodes = 0;
    for (const auto child : saved)
        attackNodes += child[parameterIdPropertyId].toString() == "attack" ? 1 : 0;
    // The duplicate is dropped from the saved tree.
    EXPECT_EQ(attackNodes, 1);
    const auto first = saveState(p);
    TormelDrizzekProcessor q;
    q.setStateInformation(first.getData(), (int) first.getSize());
    EXPECT_EQ(saveState(q), first);
}

namespace
{
// The state's own text with `inner` placed just inside its root element.
std::string stateTextWith(TormelDrizzekProcessor& p, const std::string& inner)
{
    // Serialised without the framework wrapper, so text can be spliced in and wrapped afterwards
    // by stateBlockOfText.
    const auto text = stateOf(p).createXml()->toString().toStdString();
    // Points just past the '>' that ends the root's opening tag, so inner becomes the first
    // content of the root.
    const auto rootEnd = text.find('>', text.find("<TormelDrizzek")) + 1;
    return text.substr(0, rootEnd) + inner + text.substr(rootEnd);
}
} // namespace

// A host state holding the Init patch and a deep pile of elements used to overflow the stack (and,
// less deep, to take seconds growing with the square of the depth): it is refused before it is
// read, and so is a document type whose entities the reader would expand without end.
TEST_F(StateTree, HostileNestingIsRefusedAndChangesNothing)
{
    TormelDrizzekProcessor p;
    p.setFilterType(5);
    const auto before = saveState(p);
    const auto generation = p.stateGeneration.load();

    TormelDrizzekProcessor source;
    source.setFilterType(7);
    // The cases are balanced and unclosed nesting 200000 deep, and nesting one level past the
    // limit once the root is counted. The rest are an entity that expands into itself and an
    // entity reference stuffed with open tags.
    const std::string cases[] = {
        stateTextWith(source, repeatedText("<x>", 200000) + repeatedText("</x>", 200000)),
        stateTextWith(source, repeatedText("<x>", 200000)),
        stateTextWith(source, repeatedText("<x>", maxXmlNestingDepth) + repeatedText("</x>", maxXmlNestingDepth)),
        "<!DOCTYPE TormelDrizzek [<!ENTITY e \"&e;\">]>" + stateTextWith(source, "&e;"),
        stateTextWith(source, "&" + repeatedText("<x>", 200000) + ";"),
    };
    for (const auto& text : cases)
    {
        const auto block = stateBlockOfText(text);
        p.setStateInformation(block.getData(), (int) block.getSize());
        // Each refused block leaves the saved state with filter type 5 untouched.
        EXPECT_EQ(saveState(p), before) << text.substr(0, 200);
    }
    EXPECT_EQ(p.stateGeneration.load(), generation);

    // As deep as the limit allows (the root and its unknown child's nest) still loads.
    const auto deepest = stateBlockOfText(stateTextWith(source, repeatedText("<x>", maxXmlNestingDepth - 1)
                                                                    + repeatedText("</x>", maxXmlNestingDepth - 1)));
    // maxXmlNestingDepth - 1 elements plus the root reach exactly the limit, and this state, with
    // filter type 7, applies.
    p.setStateInformation(deepest.getData(), (int) deepest.getSize());
    EXPECT_EQ(p.getFilterType(), 7);
}

// A stored value that is not a number takes the parameter's default and saves back as it, not
// as the text that came; a number stays as it came.
TEST_F(StateTree, AStoredValueThatIsNotANumberTakesItsDefaultAndSavesAsIt)
{
    // Non-numbers, including hex, a comma decimal, nan and the overflowing 1e999, give the default
    // 0. Signed, padded and exponent forms give their numbers, with .5e1 being 5.
    const struct
    {
        const char* text;
        float applied;
    } cases[] = {
        { "abc", 0.0f },     { "12abc", 0.0f },   { "", 0.0f },     { " ", 0.0f },        { "0x10", 0.0f },
        { "1e", 0.0f },      { "--5", 0.0f },     { "nan", 0.0f },  { "1e999", 0.0f },    { "1,5", 0.0f },
        { "-700", -700.0f }, { " 12.5 ", 12.5f }, { ".5e1", 5.0f }, { "+1200", 1200.0f },
    };
    for (const auto& c : cases)
    {
        TormelDrizzekProcessor p;
        // transpose starts at 300, so a value that fell back to the previous value rather than the
        // default would fail.
        setParameter(p, "transpose", 300.0f);
        auto tree = stateOf(p);
        tree.getChildWithProperty(parameterIdPropertyId, "transpose")
            .setProperty(parameterValuePropertyId, c.text, nullptr);
        restoreTree(p, tree);
        EXPECT_FLOAT_EQ(parameterValue(p, "transpose"), c.applied) << "\"" << c.text << "\"";
        const auto saved =
            stateOf(p).getChildWithProperty(parameterIdPropertyId, "transpose")[parameterValuePropertyId];
        // The saved value is compared after conversion, so a bad text must have been replaced by
        // the number that applied.
        EXPECT_FLOAT_EQ((float) (double) saved, c.applied) << "\"" << c.text << "\" saved as " << saved.toString();

        const auto first = saveState(p);
        TormelDrizzekProcessor q;
        q.setStateInformation(first.getData(), (int) first.getSize());
        EXPECT_EQ(saveState(q), first) << c.text;
    }
}

// A state applied in part says what it left out and why, and what stays; the rest applies.
TEST_F(StateTree, AStateAppliedInPartSaysWhatItLeftOut)
{
    const char* badScale = "! bad\nbad\n3\n100.0\n";
    // Reference frequency 1e300, outside the 1 Hz to 20 kHz range that the expected message names.
    const char* silentMapping = "0\n0\n127\n60\n60\n1e300\n0\n";
    // A resynthesis child whose analysisData is a block that is not an analysis, for the cases
    // that append it.
    juce::ValueTree corruptAnalysis(resynthesisStateId);
    corruptAnalysis.setProperty("analysisData", juce::var(juce::MemoryBlock("\x1f\x8b not an analysis at all", 25)),
                                nullptr);
    const struct
    {
        const char* scl;
        const char* kbm;
        bool analysis;
        // Pieces the description must contain, in any order; an empty list demands an empty
        // description.
        std::vector<std::string> said;
    } cases[] = {
        { badScale, "", false, { "Kalimba was loaded without its tuning (Line ", "); the previous tuning stays." } },
        { "",
          silentMapping,
          false,
          { "its tuning (Line 6: the reference frequency 1e300 Hz lies outside 1 Hz to 20 kHz)" } },
        { "",
          "",
          true,
          { "Kalimba was loaded without its resynthesis analysis (The analysis data ",
            "; the Resynthesis model has no sample until one is loaded." } },
        { badScale,
          "",
          true,
          { "without its tuning (Line ", ") and its resynthesis analysis (The analysis data ",
            "; the previous tuning stays and the Resynthesis model has no sample until one is loaded." } },
        { "", "", false, {} },
    };
    for (const auto& c : cases)
    {
        TormelDrizzekProcessor p;
        auto tree = stateOf(p);
        // Installs the 19-tone scale first, so a tuning that is left out must leave it in force.
        tree.getChildWithName(tuningStateId).setProperty(sclTextPropertyId, nineteenEdo, nullptr);
        restoreTree(p, tree);
        ASSERT_EQ(p.getTuningManager().getSclText(), std::string(nineteenEdo));
        tree = stateOf(p);
        auto tuning = tree.getChildWithName(tuningStateId);
        // Cases with no tuning text keep the 19-tone Tuning node as it is.
        if (c.scl[0] != '\0' || c.kbm[0] != '\0')
        {
            tuning.setProperty(sclTextPropertyId, c.scl, nullptr);
            tuning.setProperty(kbmTextPropertyId, c.kbm, nullptr);
        }
        auto oscillator = tree.getChildWithName(oscillatorStateId);
        oscillator.setProperty(oscillatorTypeIdPropertyId, "resynthesis", nullptr);
        if (c.analysis)
            oscillator.appendChild(corruptAnalysis.createCopy(), nullptr);
        tree.getChildWithName(filterStateId).setProperty(filterTypeIdPropertyId, "comb", nullptr);

        // Applied as a preset; describeLeftOut then names the preset and lists what was skipped
        // and why.
        p.applyPresetState(tree);
        const auto said = p.describeLeftOut("Kalimba").toStdString();
        if (c.said.empty())
        {
            // With nothing left out, the description is empty.
            EXPECT_EQ(said, "");
        }
        for (const auto& part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << said;
        // Everything else applied; a tuning left out leaves the previous one in force.
        EXPECT_EQ(p.getFilterType(), 7);
        EXPECT_EQ(p.getOscillatorType(), OscillatorType::resynthesis);
        EXPECT_EQ(p.getTuningManager().getSclText(), std::string(nineteenEdo));
    }
}

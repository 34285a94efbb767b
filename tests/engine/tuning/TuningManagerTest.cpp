#include "engine/tuning/TuningManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using tormeldrizzek::StepFrequencies;
using tormeldrizzek::TuningManager;
using tormeldrizzek::TuningSource;

namespace tormeldrizzek
{
// The one stored state no public call reaches: a manager without a scale text.
struct TuningManagerTestAccess
{
    static void clearScaleText(TuningManager& tm) { tm.sclText.clear(); }
};
} // namespace tormeldrizzek
using tormeldrizzek::TuningManagerTestAccess;

namespace
{
const double c60 = 261.6255653005986;

double tet(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

std::string edoScale(int divisions)
{
    std::ostringstream out;
    out << "! " << divisions << "edo.scl\n" << divisions << " equal divisions of the octave\n" << divisions << "\n!\n";
    out.precision(12);
    for (int i = 1; i < divisions; ++i)
        out << std::fixed << 1200.0 * i / divisions << "\n";
    out << "2/1\n";
    return out.str();
}

// Twelve-key mapping that leaves out key 61 (and every twelfth key from it); note 60 fixed at c60.
const std::string mappingWithHole =
    "! hole.kbm\n12\n0\n127\n60\n60\n261.6255653005986\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

void expectRelative(double actual, double expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual, expected, std::abs(expected) * tolerance);
}
} // namespace

TEST(TuningManagerTest, FreshInstancePlaysTheBuiltInScale)
{
    TuningManager tm;
    EXPECT_EQ(tm.getSource(), TuningSource::scala);
    EXPECT_EQ(tm.getGeneration(), 1);
    EXPECT_EQ(tm.getStatusText(), "12ed2, C262 linear");
    EXPECT_EQ(tm.getScaleName(), "12ed2");
    EXPECT_EQ(tm.getKbmName(), "C262 linear");
    EXPECT_EQ(tm.getSclText(), TuningManager::builtInScaleText);
    EXPECT_EQ(tm.getKbmText(), TuningManager::builtInMappingText);
    expectRelative(tm.frequencyForNote(60), c60);
    expectRelative(tm.frequencyForNote(69), 440.0);
    for (int note = 0; note < 128; ++note)
    {
        expectRelative(tm.frequencyForNote(note), tet(note));
        EXPECT_FALSE(tm.shouldFilterNote(note));
    }
    EXPECT_EQ(tm.highestResolvableNote(), 255);
    // Under Scala the table reaches note 255; the 12ed2 source stops at 127.
    expectRelative(tm.frequencyForNote(200), tet(200));
    tm.setSource(TuningSource::twelveEd2);
    EXPECT_EQ(tm.highestResolvableNote(), 127);
    expectRelative(tm.frequencyForNote(200), tet(127));
    EXPECT_EQ(tm.getStatusText(), "12ed2");
}

TEST(TuningManagerTest, TwelveEqualSourceMatchesTheFormula)
{
    TuningManager tm;
    tm.setSource(TuningSource::twelveEd2);
    for (int note : { -5, 0, 21, 60, 69, 108, 127 })
    {
        EXPECT_EQ(tm.frequencyForNote(note), tet(std::clamp(note, 0, 127)));
        EXPECT_FALSE(tm.shouldFilterNote(note));
    }
    const StepFrequencies clamped = tm.resolveStepFrequencies(120, 20, true);
    EXPECT_TRUE(clamped.resolved);
    EXPECT_TRUE(clamped.equalTemperedFallback);
    expectRelative(clamped.targetHz, tet(127));
    const StepFrequencies free = tm.resolveStepFrequencies(120, 20, false);
    expectRelative(free.targetHz, tet(120) * std::exp2(20.0 / 12.0));
    expectRelative(tm.stepRatioForNote(60, 7), std::exp2(7.0 / 12.0));
    // A source value outside the three known ones gives no frequency.
    tm.setSource(static_cast<TuningSource>(7));
    EXPECT_EQ(tm.frequencyForNote(60), 0.0);
}

TEST(TuningManagerTest, SourceAndTranspositionMoveTheGeneration)
{
    TuningManager tm;
    const auto g0 = tm.getGeneration();
    tm.setSource(TuningSource::scala);
    EXPECT_EQ(tm.getGeneration(), g0);
    tm.setSource(TuningSource::mtsEsp);
    EXPECT_EQ(tm.getGeneration(), g0 + 1);
    tm.setSource(TuningSource::scala);
    EXPECT_EQ(tm.getGeneration(), g0 + 2);
    tm.setTransposeCents(0.0);
    EXPECT_EQ(tm.getGeneration(), g0 + 3);
    tm.setTransposeCents(0.0);
    EXPECT_EQ(tm.getGeneration(), g0 + 4);
}

TEST(TuningManagerTest, TranspositionScalesFrequenciesButNotStepRatios)
{
    for (TuningSource src : { TuningSource::scala, TuningSource::twelveEd2, TuningSource::mtsEsp })
    {
        TuningManager tm;
        tm.setSource(src);
        const double note = tm.frequencyForNote(64);
        const double steps = tm.frequencyForSteps(60, 7);
        const double ratio = tm.stepRatioForNote(60, 5);
        tm.setTransposeCents(1200.0);
        expectRelative(tm.frequencyForNote(64), 2.0 * note);
        expectRelative(tm.frequencyForSteps(60, 7), 2.0 * steps);
        EXPECT_EQ(tm.stepRatioForNote(60, 5), ratio);
        tm.setTransposeCents(-700.0);
        expectRelative(tm.frequencyForNote(64), note * std::exp2(-700.0 / 1200.0));
        EXPECT_EQ(tm.stepRatioForNote(60, 0), 1.0);
    }
}

TEST(TuningManagerTest, NineteenEqualScaleWithTheBuiltInMapping)
{
    TuningManager tm;
    std::string error;
    const auto g0 = tm.getGeneration();
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, "")) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(tm.getGeneration(), g0 + 1);
    EXPECT_EQ(tm.getKbmName(), "C262 linear");
    EXPECT_EQ(tm.getKbmText(), TuningManager::builtInMappingText);
    EXPECT_EQ(tm.getSclText(), edoScale(19));
    EXPECT_EQ(tm.getStatusText(), "19 equal divisions of the octave, C262 linear");
    for (int note = 0; note <= 255; ++note)
        expectRelative(tm.frequencyForNote(note), c60 * std::exp2((note - 60) / 19.0), 1e-11);
    // One key up is one nineteenth of an octave; the bend ratio follows the tuning's steps.
    expectRelative(tm.stepRatioForNote(60, 2), std::exp2(2.0 / 19.0), 1e-11);
    expectRelative(tm.stepRatioForNote(60, -2), std::exp2(-2.0 / 19.0), 1e-11);
    expectRelative(tm.frequencyForSteps(60, 19), 2.0 * c60, 1e-11);
    // Planes may reach note 255 under Scala; frequencyForSteps clamps there.
    expectRelative(tm.frequencyForSteps(250, 20), c60 * std::exp2((255 - 60) / 19.0), 1e-11);
}

TEST(TuningManagerTest, MappingNamesFollowTheTextsAndTheGivenName)
{
    TuningManager tm;
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText("", mappingWithHole, error, ""));
    EXPECT_EQ(tm.getKbmName(), "");
    EXPECT_EQ(tm.getStatusText(), "12ed2");
    ASSERT_TRUE(tm.loadScaleFromText("", TuningManager::builtInMappingText, error, ""));
    EXPECT_EQ(tm.getKbmName(), "C262 linear");
    ASSERT_TRUE(tm.loadScaleFromText("", mappingWithHole, error, "hole.kbm"));
    EXPECT_EQ(tm.getKbmName(), "hole.kbm");
    EXPECT_EQ(tm.getStatusText(), "12ed2, hole.kbm");
    // An empty mapping argument keeps the stored text and name.
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, ""));
    EXPECT_EQ(tm.getKbmName(), "hole.kbm");
    EXPECT_EQ(tm.getKbmText(), mappingWithHole);
    // A scale without a description is shown by the name the manager gives it.
    ASSERT_TRUE(tm.loadScaleFromText("!\n\n1\n2/1\n", "", error, ""));
    EXPECT_EQ(tm.getScaleName(), "Scale from patch");
    // The built-in scale comes back, with its mapping name.
    tm.loadDefaultScale();
    EXPECT_EQ(tm.getStatusText(), "12ed2, C262 linear");
    EXPECT_EQ(tm.getSclText(), TuningManager::builtInScaleText);
}

TEST(TuningManagerTest, UnmappedKeysAreFilteredAndBendsFallBackTowardTheNote)
{
    TuningManager tm;
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText("", mappingWithHole, error, ""));
    for (int note : { 61, 73, 49 })
        EXPECT_TRUE(tm.shouldFilterNote(note)) << note;
    for (int note : { 60, 62, 72 })
        EXPECT_FALSE(tm.shouldFilterNote(note)) << note;
    // The 12ed2 source never filters.
    tm.setSource(TuningSource::twelveEd2);
    EXPECT_FALSE(tm.shouldFilterNote(61));
    tm.setSource(TuningSource::scala);

    const StepFrequencies fromHole = tm.resolveStepFrequencies(61, 2, false);
    EXPECT_FALSE(fromHole.resolved);
    EXPECT_EQ(tm.frequencyForSteps(61, 2), 0.0);
    EXPECT_EQ(tm.stepRatioForNote(61, 2), 1.0);

    // Up one key from 60 lands on the hole: the nearest mapped key toward the note is 60 itself.
    const StepFrequencies up = tm.resolveStepFrequencies(60, 1, false);
    EXPECT_TRUE(up.resolved);
    EXPECT_FALSE(up.equalTemperedFallback);
    EXPECT_EQ(up.targetHz, up.noteHz);
    EXPECT_EQ(tm.stepRatioForNote(60, 1), 1.0);
    // Down from 62 by one lands on the hole: again the note itself.
    EXPECT_EQ(tm.stepRatioForNote(62, -1), 1.0);
    // Down from 63 by two: key 61 is left out, so the lowest usable key not below it is 62.
    expectRelative(tm.stepRatioForNote(63, -2), std::exp2(-1.0 / 12.0));
    // Up from 59 by two: 61 is left out, so 60 is taken.
    expectRelative(tm.stepRatioForNote(59, 2), std::exp2(1.0 / 12.0));
    expectRelative(tm.stepRatioForNote(59, 3), std::exp2(3.0 / 12.0));
    // Steps far beyond the table still end on its last usable key.
    EXPECT_GT(tm.stepRatioForNote(60, 1 << 30), 1.0);
    EXPECT_LT(tm.stepRatioForNote(60, -(1 << 30)), 1.0);
}

// A voice's planes are read in one pass; every key must get the answers the one-key readers
// give, under each source, with a transposition and keys the mapping leaves out, and for keys
// beyond the table at both ends.
TEST(TuningManagerTest, ResolvedKeysMatchTheOneKeyReaders)
{
    TuningManager tm;
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), mappingWithHole, error, ""));
    tm.setTransposeCents(33.0);
    std::vector<int> keys;
    for (int key = -300; key <= 300; key += 7)
        keys.push_back(key);
    for (int key : { 61, 73, 49, 60, 0, 127, 128, 255, 256 })
        keys.push_back(key);
    for (TuningSource source : { TuningSource::scala, TuningSource::twelveEd2, TuningSource::mtsEsp })
    {
        SCOPED_TRACE(static_cast<int>(source));
        tm.setSource(source);
        std::vector<double> hz(keys.size(), -1.0);
        std::unique_ptr<bool[]> leftOut(new bool[keys.size()]);
        tm.resolveKeys(keys.data(), static_cast<int>(keys.size()), hz.data(), leftOut.get());
        for (std::size_t j = 0; j < keys.size(); ++j)
        {
            EXPECT_EQ(leftOut[j], tm.shouldFilterNote(keys[j])) << keys[j];
            EXPECT_EQ(hz[j], leftOut[j] ? 0.0 : tm.frequencyForNote(keys[j])) << keys[j];
        }
        EXPECT_EQ(leftOut[keys.size() - 8], source == TuningSource::scala) << "key 73 is left out by the mapping";
    }
}

TEST(TuningManagerTest, StepRatioOfZeroStepsIsOneUnderEverySource)
{
    TuningManager tm;
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText("", mappingWithHole, error, ""));
    for (TuningSource src : { TuningSource::scala, TuningSource::twelveEd2, TuningSource::mtsEsp })
    {
        tm.setSource(src);
        for (int note : { 0, 60, 61, 127 })
            EXPECT_EQ(tm.stepRatioForNote(note, 0), 1.0);
    }
}

TEST(TuningManagerTest, BrokenScaleChangesNothingAndReportsTheParserSentence)
{
    TuningManager tm;
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), mappingWithHole, error, "hole.kbm"));
    const auto generation = tm.getGeneration();
    const std::string scl = tm.getSclText();
    const std::string kbm = tm.getKbmText();
    const double before = tm.frequencyForNote(64);

    const std::string broken = "broken\n3\n100.0\n0/4\n2/1\n";
    std::string expected;
    try
    {
        std::istringstream in(broken);
        Tunings::readSCLStream(in);
    }
    catch (const Tunings::TuningError& e)
    {
        expected = e.what();
    }
    ASSERT_FALSE(expected.empty());

    EXPECT_FALSE(tm.loadScaleFromText(broken, "", error, "other.kbm"));
    EXPECT_EQ(error, expected);
    EXPECT_NE(error.find("Line 4"), std::string::npos);
    EXPECT_EQ(tm.getGeneration(), generation);
    EXPECT_EQ(tm.getSclText(), scl);
    EXPECT_EQ(tm.getKbmText(), kbm);
    EXPECT_EQ(tm.getKbmName(), "hole.kbm");
    EXPECT_EQ(tm.frequencyForNote(64), before);

    // A mapping whose reference key is left out fails in the tuning build, with the same rule.
    EXPECT_FALSE(tm.loadScaleFromText("", "! r\n2\n0\n127\n60\n61\n277.0\n12\n0\nx\n", error, ""));
    EXPECT_NE(error.find("reference note 61"), std::string::npos) << error;
    EXPECT_EQ(tm.getGeneration(), generation);
    EXPECT_EQ(tm.getKbmName(), "hole.kbm");
}

TEST(TuningManagerTest, TextsAlreadyInForceAreNotReadAgain)
{
    TuningManager tm;
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), mappingWithHole, error, "hole.kbm")) << error;
    const auto loaded = tm.getGeneration();
    const double nineteen64 = c60 * std::exp2(4.0 / 19.0);
    expectRelative(tm.frequencyForNote(64), nineteen64, 1e-11);

    // The same texts again (as a state that keeps the tuning brings them): the tuning in force
    // stays, so the generation does not move; the mapping name still follows the call.
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), mappingWithHole, error, "")) << error;
    EXPECT_EQ(tm.getGeneration(), loaded);
    EXPECT_EQ(tm.getKbmName(), "");
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), mappingWithHole, error, "again.kbm")) << error;
    EXPECT_EQ(tm.getGeneration(), loaded);
    EXPECT_EQ(tm.getKbmName(), "again.kbm");
    EXPECT_TRUE(tm.shouldFilterNote(61));
    expectRelative(tm.frequencyForNote(64), nineteen64, 1e-11);

    // Other texts are read and published, and so are the earlier ones after them.
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(12), "", error, "")) << error;
    EXPECT_EQ(tm.getGeneration(), loaded + 1);
    expectRelative(tm.frequencyForNote(64), c60 * std::exp2(4.0 / 12.0), 1e-11);
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, "")) << error;
    EXPECT_EQ(tm.getGeneration(), loaded + 2);
    expectRelative(tm.frequencyForNote(64), nineteen64, 1e-11);

    // A tuning published directly was not read from the stored texts: loading them reads them.
    tm.publish(std::make_shared<const Tunings::Tuning>());
    const auto published = tm.getGeneration();
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, "")) << error;
    EXPECT_EQ(tm.getGeneration(), published + 1);
    expectRelative(tm.frequencyForNote(64), nineteen64, 1e-11);

    // The built-in texts after the built-in scale was published cost no read either.
    tm.loadDefaultScale();
    const auto builtIn = tm.getGeneration();
    ASSERT_TRUE(tm.loadScaleFromText(TuningManager::builtInScaleText, TuningManager::builtInMappingText, error, ""));
    EXPECT_EQ(tm.getGeneration(), builtIn);
    EXPECT_EQ(tm.getKbmName(), "C262 linear");
}

TEST(TuningManagerTest, NothingToParse)
{
    TuningManager tm;
    std::string error = "old";
    TuningManagerTestAccess::clearScaleText(tm);
    const auto generation = tm.getGeneration();
    EXPECT_FALSE(tm.loadScaleFromText("", "", error, ""));
    EXPECT_EQ(error, "There is no scale text to parse.");
    EXPECT_EQ(tm.getGeneration(), generation);
}

TEST(TuningManagerTest, MtsSourceWithoutAMasterFallsBackToTwelveEqual)
{
    // No master library lies beside this test program.
    EXPECT_STREQ(tormeldrizzek::mtsEsp::loadedLibraryPath(), "");
    TuningManager tm;
    tm.setSource(TuningSource::mtsEsp);
    for (bool withClient : { false, true })
    {
        SCOPED_TRACE(withClient ? "client without master" : "no client");
        if (withClient)
            tm.registerMtsClient();
        EXPECT_EQ(tm.getStatusText(), "No MTS-ESP master found; 12ed2 fallback");
        EXPECT_EQ(tm.getScaleName(), "12ed2");
        EXPECT_EQ(tm.highestResolvableNote(), 127);
        for (int note = 0; note < 128; ++note)
        {
            expectRelative(tm.frequencyForNote(note), tet(note));
            EXPECT_FALSE(tm.shouldFilterNote(note));
        }
        expectRelative(tm.stepRatioForNote(60, 2), std::exp2(2.0 / 12.0));
        expectRelative(tm.frequencyForSteps(60, 12), 2.0 * tet(60));
    }
    tm.deregisterMtsClient();
    tm.deregisterMtsClient();
    EXPECT_EQ(tm.getStatusText(), "No MTS-ESP master found; 12ed2 fallback");
}

TEST(TuningManagerTest, PublicationHandsOverWholeTunings)
{
    TuningManager tm;
    const auto generation = tm.getGeneration();
    auto* held = tm.tryAcquire();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->refCount.load(), 2);
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, ""));
    EXPECT_EQ(tm.getGeneration(), generation + 1);
    // The reader's old snapshot outlives the publication and still holds the old tuning; the
    // publisher keeps its own reference to it.
    EXPECT_EQ(held->refCount.load(), 2);
    expectRelative(Tunings::midiNoteZeroHz * held->tuning->frequencyTable[61 + 256], tet(61));
    TuningManager::release(held);
    TuningManager::release(nullptr);
    expectRelative(tm.frequencyForNote(61), c60 * std::exp2(1.0 / 19.0), 1e-11);
}

// The audio thread must never free: a reader that lets go of a replaced tuning last leaves it to
// the publisher, which frees it at its next publication.
TEST(TuningManagerTest, AReaderNeverFreesAReplacedTuning)
{
    TuningManager tm;
    std::istringstream scl(edoScale(19));
    std::istringstream kbm(TuningManager::builtInMappingText);
    const auto nineteen =
        std::make_shared<const Tunings::Tuning>(Tunings::readSCLStream(scl), Tunings::readKBMStream(kbm), false);
    tm.publish(nineteen);
    auto* held = tm.tryAcquire();
    ASSERT_NE(held, nullptr);
    tm.loadDefaultScale();
    ASSERT_EQ(nineteen.use_count(), 2);
    TuningManager::release(held);
    EXPECT_EQ(nineteen.use_count(), 2) << "the reader's release freed the replaced snapshot";
    tm.loadDefaultScale();
    EXPECT_EQ(nineteen.use_count(), 1);
}

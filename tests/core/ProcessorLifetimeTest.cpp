// The processor in-process: settings file, preparation figures, silence in every lifecycle state.
#include "support/ProcessorTestSupport.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace tormeldrizzek;

using namespace tormeldrizzek::testsupport;

namespace
{
// The lifetime tests only need the settings folder, not the presets folder.
using SettingsDir = IsolatedSettings;

// Returns false at the first non-zero sample in any channel, so a buffer with no channels or no
// samples counts as silent.
bool allZero(const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample(c, i) != 0.0f)
                return false;
    return true;
}
} // namespace

class ProcessorLifetime : public ::testing::Test
{
protected:
    // Keeps JUCE initialised for the whole of each test, around every processor the test builds.
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_F(ProcessorLifetime, SinePathComesFromTheSettingsFile)
{
    struct Case
    {
        juce::String settings;
        const char* expected;
    };
    // Only the values "table" and "poly" are expected to come through; a missing or unparsable
    // file, or a file without that key, leaves the setting at "auto".
    const Case cases[] = {
        { {}, "auto" },               // no file
        { "not xml at all", "auto" }, // junk file
        { settingsWith("sinePath", "table"), "table" },
        { settingsWith("sinePath", "poly"), "poly" },
        { settingsWith("other", "x"), "auto" },
    };
    for (const auto& c : cases)
    {
        // Built before the processor and destroyed after it, so the processor only ever sees this
        // case's folder.
        SettingsDir dir(c.settings);
        TormelDrizzekProcessor p;
        EXPECT_EQ(p.getSinePathSetting(), c.expected) << c.settings;
    }
}

TEST_F(ProcessorLifetime, RelativeSettingsDirIsIgnored)
{
    // A relative folder holding a settings file must not be read: the one in the user's data
    // folder is. Both are the test's own, the home a fresh folder and the relative one named
    // after this process, so test processes running side by side never read each other's.
    TempFolder home{ "td-home" };
    // Pointing HOME at a fresh folder moves JUCE's user data folder under it; the assertion below
    // checks that, so the test never writes into the real user's folder.
    const ScopedEnvironment homeFolder("HOME", home.folder.getFullPathName());
    const auto userFolder =
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Halvek/TormelDrizzek");
    ASSERT_TRUE(userFolder.isAChildOf(home.folder));
    ASSERT_TRUE(userFolder.createDirectory().wasOk());
    userFolder.getChildFile("settings.xml").replaceWithText(settingsWith("sinePath", "table"));

    // The process id makes the name unique to this test process.
    const juce::String relativeName = "td-relative-settings-" + juce::String((int) getpid());
    const auto rel = juce::File::getCurrentWorkingDirectory().getChildFile(relativeName);
    rel.createDirectory();
    rel.getChildFile("settings.xml").replaceWithText(settingsWith("sinePath", "poly"));
    {
        // A relative value: if it were honoured the processor would read "poly", so "table" shows
        // the user folder was used instead.
        const ScopedEnvironment settingsFolder("TD_SETTINGS_DIR", relativeName);
        TormelDrizzekProcessor p;
        EXPECT_EQ(p.getSinePathSetting(), "table");
    }
    rel.deleteRecursively();
}

TEST_F(ProcessorLifetime, DefaultPresetThatIsNotXmlLogsOnceAndStarts)
{
    SettingsDir dir(settingsWith("defaultPreset", "CurrentPreset, not XML"));
    // Capture starts before the processor is built and ends after it is destroyed, so anything
    // logged in either is caught.
    StderrCapture capture;
    {
        TormelDrizzekProcessor p;
        EXPECT_EQ(p.getName(), "Tormel Drizzek");
    }
    const auto text = capture.finish();
    const std::string line = "Tormel Drizzek: the default preset setting is not valid XML.\r\n";
    const auto first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    // Searching again from just past the first match checks that the line was written only once.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}

TEST_F(ProcessorLifetime, PreparationFigures)
{
    SettingsDir dir;
    struct Case
    {
        double rate;
        int block;
        float fadeStep;
        int rampSteps;
        int scratch;
    };
    // At 48 kHz a step of 1/240 means a 240-sample fade (5 ms) and 960 ramp steps (20 ms); at 44.1
    // kHz the same times give 220.5 samples and 882 steps. The scratch size is 4096 for a
    // 512-sample block and 8192 for an 8192-sample block.
    for (auto c :
         { Case{ 48000.0, 512, 1.0f / 240.0f, 960, 4096 }, Case{ 44100.0, 8192, (float) (1.0 / 220.5), 882, 8192 } })
    {
        TormelDrizzekProcessor p;
        p.prepareToPlay(c.rate, c.block);
        EXPECT_FLOAT_EQ(p.getPresetFadeStep(), c.fadeStep);
        EXPECT_EQ(p.getOutputGainRampSteps(), c.rampSteps);
        EXPECT_EQ(p.getScratchSize(), c.scratch);
        p.releaseResources();
        // Releasing resources is expected to free the scratch space entirely.
        EXPECT_EQ(p.getScratchSize(), 0);
    }
}

TEST_F(ProcessorLifetime, FixedAnswersAndLayouts)
{
    SettingsDir dir;
    TormelDrizzekProcessor p;
    EXPECT_TRUE(p.hasEditor());
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Default");

    juce::AudioProcessor::BusesLayout stereoOut;
    stereoOut.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p.checkBusesLayoutSupported(stereoOut));
    juce::AudioProcessor::BusesLayout monoOut;
    monoOut.outputBuses.add(juce::AudioChannelSet::mono());
    EXPECT_FALSE(p.checkBusesLayoutSupported(monoOut));
    auto withInput = stereoOut;
    // Adding a stereo input to the accepted stereo-out layout makes it unsupported.
    withInput.inputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_FALSE(p.isBusesLayoutSupported(withInput));
}

TEST_F(ProcessorLifetime, SilenceInEveryStateAndBlockSize)
{
    SettingsDir dir;
    TormelDrizzekProcessor p;
    // Each buffer is filled with 0.25 first, so a processBlock that leaves it untouched fails. The
    // sizes cover an empty block, one sample, the prepared size, one sample past 4096, and a block
    // larger still.
    auto run = [&](const char* when) {
        for (int n : { 0, 1, 512, 4097, 9000 })
        {
            juce::AudioBuffer<float> buffer(2, n);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.25f, n);
            juce::MidiBuffer midi;
            p.processBlock(buffer, midi);
            EXPECT_TRUE(allZero(buffer)) << when << ", block of " << n;
        }
    };
    run("never prepared");
    p.prepareToPlay(48000.0, 512);
    run("prepared for 512");
    p.releaseResources();
    run("released");
}

TEST_F(ProcessorLifetime, EventPastTheBlockEndIsHandledAfterTheBlock)
{
    SettingsDir dir;
    TormelDrizzekProcessor p;
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // Sample 600 lies beyond this 512-sample block, so the event has to wait for the next one.
    midi.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8) 127), 600);
    p.processBlock(buffer, midi);
    EXPECT_TRUE(allZero(buffer)); // the note starts only after this block was rendered
    juce::MidiBuffer none;
    p.processBlock(buffer, none);
    EXPECT_FALSE(allZero(buffer));
}

TEST_F(ProcessorLifetime, FadeOutWithoutProcessingTimesOut)
{
    SettingsDir dir;
    TormelDrizzekProcessor p;
    // An unprepared processor has nothing to fade, so the call returns false without waiting.
    EXPECT_FALSE(p.fadeOutForPresetChange()); // never prepared: at once
    p.prepareToPlay(48000.0, 128);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Prepared, but no block is processed to advance the fade, so the call waits and then gives
    // up; the state stays at fadingOut.
    EXPECT_FALSE(p.fadeOutForPresetChange());
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
    // The call is expected to wait about 100 ms; the 1 ms slack allows for timer rounding.
    EXPECT_GE(waited, 99.0);
    EXPECT_LT(waited, 10000.0); // only a sanity bound: a loaded machine may be slow to wake us
    EXPECT_EQ(p.getPresetFadeState(), TormelDrizzekProcessor::PresetFadeState::fadingOut);
}

TEST_F(ProcessorLifetime, FadeReachesSilenceWithinTwoBlocksAndComesBack)
{
    SettingsDir dir;
    // Exactly two 128-sample blocks at 48 kHz take a 240-sample fade to silence.
    TormelDrizzekProcessor q;
    q.prepareToPlay(48000.0, 128);
    // The fade call blocks, so it runs on another thread. The spin below waits until the fade has
    // started before any block is processed; otherwise the first block could be processed before
    // the fade began and would not count towards it.
    std::thread waiter([&] { q.fadeOutForPresetChange(); });
    while (q.getPresetFadeState() != TormelDrizzekProcessor::PresetFadeState::fadingOut)
        std::this_thread::yield();
    juce::AudioBuffer<float> buffer(2, 128);
    juce::MidiBuffer midi;
    q.processBlock(buffer, midi);
    // 128 of the 240 fade samples are done, so the fade is still under way; after 256 it is
    // complete.
    EXPECT_EQ(q.getPresetFadeState(), TormelDrizzekProcessor::PresetFadeState::fadingOut);
    q.processBlock(buffer, midi);
    EXPECT_EQ(q.getPresetFadeState(), TormelDrizzekProcessor::PresetFadeState::silent);
    // Waits for the blocked fade call to return now that silence has been reached.
    waiter.join();
    // Blocks are counted, never timed: the fade moves on with each block however slowly the
    // machine runs them, and comes back to full level in as many.
    q.fadeInAfterPresetChange();
    q.processBlock(buffer, midi);
    EXPECT_EQ(q.getPresetFadeState(), TormelDrizzekProcessor::PresetFadeState::fadingIn);
    q.processBlock(buffer, midi);
    EXPECT_EQ(q.getPresetFadeState(), TormelDrizzekProcessor::PresetFadeState::idle);
}

TEST_F(ProcessorLifetime, ResetSilencesEveryTailAndThenPlaysAsAFreshlyPreparedProcessor)
{
    SettingsDir dir;
    // Renders out.getNumSamples() / 64 blocks (12 here), with the note starting at sample 5 of the
    // first block and released at the start of the seventh.
    auto playNote = [](TormelDrizzekProcessor& p, juce::AudioBuffer<float>& out) {
        juce::AudioBuffer<float> block(2, 64);
        for (int b = 0; b < out.getNumSamples() / 64; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 5);
            if (b == 6)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            p.processBlock(block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, b * 64, block, c, 0, 64);
        }
    };

    TormelDrizzekProcessor used;
    used.prepareToPlay(48000.0, 64);
    {
        // A chord held by the pedal, a bend and a pending panic: all of it must go.
        juce::AudioBuffer<float> block(2, 64);
        juce::MidiBuffer midi;
        // Sustain pedal down (controller 64) and the pitch wheel above its centre of 8192, so
        // reset has held notes and a bend to clear.
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 0);
        for (int note : { 48, 55, 64 })
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 110), 1);
        used.processBlock(block, midi);
        juce::MidiBuffer none;
        used.processBlock(block, none);
        ASSERT_FALSE(allZero(block));
        ASSERT_GT(used.getVoiceManager().getNumActiveVoices(), 0);
        // A pending panic is set just before reset; the silent block below shows reset leaves
        // nothing sounding.
        used.allNotesOffRequested = true;
    }
    used.reset();
    EXPECT_EQ(used.getVoiceManager().getNumActiveVoices(), 0);
    {
        juce::AudioBuffer<float> block(2, 64);
        juce::MidiBuffer none;
        used.processBlock(block, none);
        EXPECT_TRUE(allZero(block));
    }

    TormelDrizzekProcessor fresh;
    fresh.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> afterReset(2, 64 * 12), fromFresh(2, 64 * 12);
    // The second reset discards whatever the silent block advanced. Exact equality with a fresh
    // processor means reset must restore every piece of state that affects the output.
    used.reset();
    playNote(used, afterReset);
    playNote(fresh, fromFresh);
    // Guards against both renders being silent, which would make the comparison below meaningless.
    EXPECT_FALSE(allZero(fromFresh));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < fromFresh.getNumSamples(); ++i)
            ASSERT_EQ(afterReset.getSample(c, i), fromFresh.getSample(c, i)) << "channel " << c << ", sample " << i;
}

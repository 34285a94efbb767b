// Capturing and applying preset states: the sample's analysis travels without its identity, the
// tuning lock keeps the tuning, and loading a preset while a note sounds fades without a click.
#include "support/ProcessorTestSupport.h"

#include "base/PluginState.h"
#include "support/ClickMeasure.h"
#include "support/Measure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <thread>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
juce::File writeTone(const juce::File& folder)
{
    const auto file = folder.getChildFile("tone A3.wav");
    juce::AudioBuffer<float> audio(1, 48000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        float s = 0.0f;
        for (int k = 1; k <= 4; ++k)
            s += 0.4f / (float) k
                 * std::sin(2.0f * juce::MathConstants<float>::pi * 220.0f * (float) k * (float) i / 48000.0f);
        audio.setSample(0, i, s);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

juce::ValueTree resynthesisNodeOf(const juce::ValueTree& state)
{
    return state.getChildWithName(oscillatorStateId).getChildWithName(resynthesisStateId);
}
} // namespace

class PresetState : public ProcessorFixture<>
{
};

TEST_F(PresetState, SampleAnalysisTravelsWithoutItsIdentity)
{
    TormelDrizzekProcessor p;
    loadSample(p, writeTone(settings.dir));

    // The host's state keeps where the sample came from.
    {
        const juce::ScopedLock lock(p.getStateLock());
        const auto node = resynthesisNodeOf(p.buildStateTree());
        ASSERT_TRUE(node.isValid());
        EXPECT_EQ(node["sourceName"].toString(), "tone A3.wav");
        EXPECT_TRUE(node.hasProperty("sourcePath"));
    }
    // A preset does not, and carries the analysis only while the type is Resynthesis.
    EXPECT_FALSE(resynthesisNodeOf(p.capturePresetState()).isValid());
    p.setOscillatorType(OscillatorType::resynthesis);
    const auto preset = p.capturePresetState();
    const auto node = resynthesisNodeOf(preset);
    ASSERT_TRUE(node.isValid());
    EXPECT_FALSE(node.hasProperty("sourceName"));
    EXPECT_FALSE(node.hasProperty("sourcePath"));
    EXPECT_TRUE(node.hasProperty("analysisData"));
    EXPECT_FALSE(preset.getChildWithName(currentPresetStateId).isValid());

    // A preset without a sample clears the one held.
    p.setOscillatorType(OscillatorType::geometric);
    const auto noSample = p.capturePresetState();
    p.applyPresetState(noSample);
    EXPECT_FALSE(p.getResynthesisStatus().hasAnalysis);

    // The preset with the sample brings it back at once, without analysing.
    p.applyPresetState(preset);
    EXPECT_EQ(p.getResynthesisStatus().state, ResynthesisState::ready);
    EXPECT_TRUE(p.getResynthesisStatus().hasAnalysis);
}

TEST_F(PresetState, LockedTuningStaysWhenAPresetLoads)
{
    TormelDrizzekProcessor p;
    auto preset = p.capturePresetState();
    preset.getChildWithName(tuningStateId).setProperty(tuningSourceIdPropertyId, "12ed2", nullptr);
    preset.getChildWithName(filterStateId).setProperty(filterTypeIdPropertyId, "comb", nullptr);
    p.setTuningLocked(true);
    p.applyPresetState(preset);
    EXPECT_EQ(p.getTuningSource(), TuningSource::scala);
    EXPECT_EQ(p.getFilterType(), 7);
    p.setTuningLocked(false);
    p.applyPresetState(preset);
    EXPECT_EQ(p.getTuningSource(), TuningSource::twelveEd2);
}

TEST_F(PresetState, LockedTuningIgnoresEveryTuningNodeOfAPreset)
{
    TormelDrizzekProcessor p;
    auto preset = p.capturePresetState();
    // The first node repeats the current tuning; a second one would switch to the built-in scale.
    juce::ValueTree second(tuningStateId);
    second.setProperty(tuningSourceIdPropertyId, "12ed2", nullptr);
    preset.appendChild(second, nullptr);
    ASSERT_EQ(p.getTuningSource(), TuningSource::scala);

    p.setTuningLocked(true);
    p.applyPresetState(preset);
    EXPECT_EQ(p.getTuningSource(), TuningSource::scala);
}

TEST_F(PresetState, ForeignRootIsLoggedAndIgnored)
{
    TormelDrizzekProcessor p;
    p.setFilterType(4);
    StderrCapture capture;
    p.applyPresetState(juce::ValueTree("Other"));
    EXPECT_NE(capture.finish().find("Tormel Drizzek: state tree has an unknown root: Other\r\n"), std::string::npos);
    EXPECT_EQ(p.getFilterType(), 4);
}

TEST_F(PresetState, LoadingWhileANoteSoundsFadesWithoutAClick)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    TormelDrizzekProcessor p;
    p.setClassicWaveform(0); // a sine: its own largest step is small and known
    p.prepareToPlay(rate, block);
    auto preset = p.capturePresetState();
    preset.getChildWithName(oscillatorStateId).setProperty(classicWaveformIdPropertyId, "sawtooth", nullptr);

    juce::AudioBuffer<float> buffer(2, block);
    std::vector<float> out;
    auto render = [&](juce::MidiBuffer midi) {
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    };
    juce::MidiBuffer noteOn;
    noteOn.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8) 127), 0);
    render(noteOn);
    for (int b = 0; b < 100; ++b)
        render({});

    // The preset loads on another thread, as the editor's would, while blocks keep coming; the
    // blocks are rendered back to back so the fade-out finishes well inside its 100 ms wait.
    std::atomic<bool> applied{ false };
    std::thread loader([&] {
        p.applyPresetState(preset);
        applied = true;
    });
    while (!applied)
        render({});
    loader.join();
    for (int b = 0; b < 100; ++b)
        render({});

    // The sine's own largest step at 440 Hz, plus what a 5 ms fade of the whole level can add
    // per sample; a cut without the fade would step by the full amplitude.
    const double amplitude = measure::peak(out.data() + 4800, 4800);
    const double sineStep = amplitude * 2.0 * juce::MathConstants<double>::pi * 440.0 / rate;
    const double fadeStep = amplitude / (0.005 * rate);
    EXPECT_LE(measure::largestStep(out.data() + 4800, out.size() - 4800), sineStep + fadeStep + 1e-4);
    EXPECT_EQ(p.getPresetFadeState(), TormelDrizzekProcessor::PresetFadeState::idle); // faded back in
}

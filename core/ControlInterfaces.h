#pragma once
// The editor never sees the engine nor the processor: it reaches the processor through these
// interfaces, and each panel is handed only the one it needs. All operations run on the message
// thread.
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

#include "engine/additive/QualityLevels.h"
#include "engine/filters/FilterInterface.h"
#include "engine/oscillators/OscillatorType.h"
#include "engine/tuning/TuningSource.h"
#include "resynthesis/ResynthesisFft.h"
#include "resynthesis/ResynthesisStatus.h"

namespace juce
{
class AudioProcessor;
class AudioProcessorValueTreeState;
} // namespace juce

namespace tormeldrizzek
{
class PresetManager;
struct SpectrumTap;

class ModuleControls
{
public:
    // The additive qualities setQuality takes, in partials, lowest first: the engine's levels.
    static constexpr const auto& qualityLevels = additiveQuality::levels;

    virtual ~ModuleControls() = default;
    virtual OscillatorType getOscillatorType() const = 0;
    virtual void setOscillatorType(OscillatorType type) = 0;
    virtual int getClassicWaveform() const = 0;
    virtual void setClassicWaveform(int index) = 0;
    virtual int getQuality() const = 0;
    virtual void setQuality(int partials) = 0;
};

class FilterControls
{
public:
    virtual ~FilterControls() = default;
    virtual FilterType getFilterType() const = 0;
    virtual void setFilterType(FilterType type) = 0;
};

class TuningControls
{
public:
    virtual ~TuningControls() = default;
    virtual bool loadTuningFile(bool isKbm, const juce::File& file, juce::String& error) = 0;
    virtual bool loadTuningFiles(const juce::File* scl, const juce::File* kbm, juce::String& error) = 0;
    virtual void resetTuning() = 0;
    virtual void setTuningSource(TuningSource source) = 0;
    virtual TuningSource getTuningSource() const = 0;
    virtual juce::String getTuningStatusText() const = 0;
    virtual void setTuningLocked(bool locked) = 0;
    virtual bool isTuningLocked() const = 0;
};
class ResynthesisControls
{
public:
    virtual ~ResynthesisControls() = default;
    // Any thread: whether `file` opens as audio the resynthesis can analyse, cheaply (see
    // resynthesisFileAnalyses); on failure `error` holds the reader's or the analysis's sentence.
    static bool resynthesisFileOpens(const juce::File& file, juce::String& error);
    virtual ResynthesisStatus getResynthesisStatus() const = 0;
    virtual bool loadResynthesisFile(const juce::File& file, juce::String& error) = 0;
    virtual void setResynthesisFftSize(int size) = 0;
    virtual void setResynthesisWindow(ResynthesisWindow window) = 0;
    virtual void setResynthesisRootHz(double hz) = 0;
};

class PresetControls
{
public:
    virtual ~PresetControls() = default;
    virtual PresetManager& getPresetManager() = 0;
    // The state for a preset file: no current-preset identity, no sample source identity.
    virtual juce::ValueTree capturePresetState() = 0;
    // Loads a preset's state with the fade; keeps the tuning while it is locked.
    virtual void applyPresetState(const juce::ValueTree& state) = 0;
    // One sentence, naming the state by `subject`, when the last applied state or preset was
    // applied only in part (what was left out and why, what stays); empty when it applied whole.
    virtual juce::String describeLeftOut(const juce::String& subject) const = 0;
};

// Everything the editor window reads from the processor and asks of it: the controls its panels
// are handed, and the few things only the window itself uses.
class EditorControls : public ModuleControls,
                       public FilterControls,
                       public TuningControls,
                       public ResynthesisControls,
                       public PresetControls
{
public:
    // The processor as the framework's editor base class takes it.
    virtual juce::AudioProcessor& getAudioProcessor() noexcept = 0;
    virtual juce::AudioProcessorValueTreeState& getParameterTree() noexcept = 0;
    // The output the spectrum view reads (written on the audio thread).
    virtual SpectrumTap& getSpectrumTap() noexcept = 0;
    // The Panic button: the next block fades every voice out.
    virtual void requestAllNotesOff() noexcept = 0;
    // +1 after every state application; the editor polls it for states applied elsewhere.
    virtual std::int64_t getStateGeneration() const noexcept = 0;
};
} // namespace tormeldrizzek

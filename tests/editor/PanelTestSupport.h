#pragma once
// Shared pieces of the panel tests: the bare processor that owns the real parameter tree, recording
// fakes of the control interfaces, and look-ups of a panel's rows by what they show.
#include "core/ControlInterfaces.h"
#include "core/PluginParameters.h"
#include "editor/ComponentSearch.h"
#include "editor/GridRow.h"
#include "editor/SliderWidgets.h"
#include "support/ComponentPixels.h"
#include "support/ParameterTreeHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tormeldrizzek::paneltest
{
using testsupport::TreeHost;

using tormeldrizzek::descendantsOf;

// The direct child slider rows of a panel whose bounds are exactly these.
inline std::vector<SliderRow*> sliderRowsAt(juce::Component& panel, juce::Rectangle<int> bounds)
{
    std::vector<SliderRow*> rows;
    for (auto* child : panel.getChildren())
        if (auto* row = dynamic_cast<SliderRow*>(child); row != nullptr && row->getBounds() == bounds)
            rows.push_back(row);
    return rows;
}

inline SliderRow* sliderRowAt(juce::Component& panel, juce::Rectangle<int> bounds)
{
    auto rows = sliderRowsAt(panel, bounds);
    return rows.size() == 1 ? rows.front() : nullptr;
}

inline HeadingRow* headingOf(juce::Component& panel, const juce::String& title)
{
    for (auto* heading : descendantsOf<HeadingRow>(panel))
        if (heading->title == title)
            return heading;
    return nullptr;
}

using testsupport::rendersSomething;

// Where an icon button draws its current image, in the button's coordinates.
inline juce::Rectangle<float> iconBoundsOf(juce::DrawableButton& button)
{
    auto* image = button.getCurrentImage();
    if (image == nullptr)
        return {};
    return image->getDrawableBounds().transformedBy(image->getTransform());
}

// The icon reaches two opposite edges of its button (it is fitted with its proportions kept).
inline bool iconFillsItsButton(juce::DrawableButton& button)
{
    const auto icon = iconBoundsOf(button);
    const auto box = button.getLocalBounds().toFloat();
    return box.expanded(0.01f).contains(icon)
           && (icon.getWidth() >= box.getWidth() - 0.5f || icon.getHeight() >= box.getHeight() - 0.5f);
}

// The slider's value lands on start + k * snap, within the parameter's range.
inline double snappedValue(double value, double start, double end, double snap)
{
    return juce::jlimit(start, end, start + juce::roundToInt((value - start) / snap) * snap);
}

class FakeFilterControls : public FilterControls
{
public:
    FilterType getFilterType() const override { return type; }
    void setFilterType(FilterType newType) override
    {
        type = newType;
        setCalls.push_back(newType);
    }

    FilterType type = 1;
    std::vector<FilterType> setCalls;
};

class FakeTuningControls : public TuningControls
{
public:
    bool loadTuningFile(bool, const juce::File&, juce::String&) override { return true; }
    bool loadTuningFiles(const juce::File*, const juce::File*, juce::String&) override { return true; }
    void resetTuning() override
    {
        ++resets;
        status = "Scala: 12ed2, C262 linear";
    }
    void setTuningSource(TuningSource newSource) override
    {
        source = newSource;
        sourceCalls.push_back(newSource);
    }
    TuningSource getTuningSource() const override { return source; }
    juce::String getTuningStatusText() const override { return status; }
    void setTuningLocked(bool locked) override
    {
        isLocked = locked;
        lockCalls.push_back(locked);
    }
    bool isTuningLocked() const override { return isLocked; }

    TuningSource source = TuningSource::scala;
    juce::String status{ "Scala: custom.scl" };
    bool isLocked = false;
    int resets = 0;
    std::vector<TuningSource> sourceCalls;
    std::vector<bool> lockCalls;
};

class FakeModuleControls : public ModuleControls
{
public:
    OscillatorType getOscillatorType() const override { return OscillatorType::classic; }
    void setOscillatorType(OscillatorType) override {}
    int getClassicWaveform() const override { return 0; }
    void setClassicWaveform(int) override {}
    int getQuality() const override { return quality; }
    void setQuality(int partials) override
    {
        quality = partials;
        qualityCalls.push_back(partials);
    }

    int quality = 512;
    std::vector<int> qualityCalls;
};
} // namespace tormeldrizzek::paneltest

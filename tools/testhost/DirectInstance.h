#pragma once
// One instance of a VST3 module's component and edit controller, created, initialised and
// connected to each other as a host does, and asked through the SDK's own interfaces. The
// framework's hosting only ever asks questions it knows the answers to; this lets a test ask
// what any host may ask.
#include "testhost/VstModule.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Steinberg::Vst
{
class IComponent;
class IEditController;
class IMidiMapping;
class IConnectionPoint;
} // namespace Steinberg::Vst

namespace tormeldrizzek::testhost
{
class DirectInstance
{
public:
    // The bundle's first audio-module class and its controller class. Null with error set when
    // either cannot be created or initialised.
    static std::unique_ptr<DirectInstance> create(const juce::File& bundle, juce::String& error);
    ~DirectInstance();

    // The channel count of each event input bus (for MIDI, the MIDI channels it carries).
    std::vector<int> eventInputChannels() const;

    // The ids of every parameter the controller lists, hidden ones included.
    std::vector<std::uint32_t> parameterIds() const;

    bool hasMidiMapping() const noexcept { return midiMapping != nullptr; }

    // The parameter the controller assigns to this MIDI controller, or nothing when it answers
    // that there is none.
    std::optional<std::uint32_t> midiControllerAssignment(int bus, int channel, int controller) const;

private:
    DirectInstance() = default;
    std::unique_ptr<VstModule> module;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IMidiMapping* midiMapping = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool componentInitialised = false, controllerInitialised = false;

    JUCE_DECLARE_NON_COPYABLE(DirectInstance)
};
} // namespace tormeldrizzek::testhost

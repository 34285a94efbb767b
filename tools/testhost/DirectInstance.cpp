/*
 * Opens a VST3 module, creates its first audio-module component and the controller that component
 * names, initialises both with no host context, and connects them through their connection points
 * as a host would. The instance owns the module, so the factory reference used in create stays
 * valid and the module outlives every interface taken from it. The destructor undoes each step in
 * reverse, and the initialised flags and null checks let it run after create fails partway.
 */
#include "testhost/DirectInstance.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <cstring>

namespace tormeldrizzek::testhost
{
namespace
{
// IIDs written out here rather than taken from the SDK's compiled tables, so this file does
// not depend on which translation unit defines them.
const Steinberg::TUID componentIid = INLINE_UID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
const Steinberg::TUID editControllerIid = INLINE_UID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
const Steinberg::TUID midiMappingIid = INLINE_UID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
const Steinberg::TUID connectionPointIid = INLINE_UID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr const char* audioModuleCategory = "Audio Module Class";

// Releases only a pointer that is set and then clears it, so calling it twice, or on a query that
// never succeeded, does nothing.
template <typename Interface>
void releaseAndClear(Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
} // namespace

std::unique_ptr<DirectInstance> DirectInstance::create(const juce::File& bundle, juce::String& error)
{
    auto module = VstModule::open(bundle, error);
    if (module == nullptr)
        return nullptr;
    auto& factory = module->factory();

    Steinberg::TUID componentCid{};
    bool found = false;
    // Stops at the first class whose category matches exactly, so a module with several
    // audio-module classes always yields the one listed first.
    for (int i = 0; i < factory.countClasses() && !found; ++i)
    {
        Steinberg::PClassInfo info{};
        if (factory.getClassInfo(i, &info) == Steinberg::kResultOk
            && std::strcmp(info.category, audioModuleCategory) == 0)
        {
            std::memcpy(componentCid, info.cid, sizeof(componentCid));
            found = true;
        }
    }
    if (!found)
    {
        error = "the module lists no audio module class";
        return nullptr;
    }

    std::unique_ptr<DirectInstance> instance(new DirectInstance());
    // The module moves into the instance before any interface is created; on each early return
    // below, the destructor then releases the component and controller before the member module
    // unloads the library.
    instance->module = std::move(module);
    auto& self = *instance;
    if (factory.createInstance(componentCid, componentIid, (void**) &self.component) != Steinberg::kResultOk
        || self.component == nullptr)
    {
        error = "the factory did not create the component";
        return nullptr;
    }
    if (self.component->initialize(nullptr) != Steinberg::kResultOk)
    {
        error = "the component did not initialise";
        return nullptr;
    }
    self.componentInitialised = true;

    Steinberg::TUID controllerCid{};
    // The controller class id comes from the component, not from a search of the factory, so a
    // module whose component names no controller, or names one the factory cannot make, fails
    // here.
    if (self.component->getControllerClassId(controllerCid) != Steinberg::kResultOk
        || factory.createInstance(controllerCid, editControllerIid, (void**) &self.controller) != Steinberg::kResultOk
        || self.controller == nullptr)
    {
        error = "the component names no controller the factory can create";
        return nullptr;
    }
    if (self.controller->initialize(nullptr) != Steinberg::kResultOk)
    {
        error = "the controller did not initialise";
        return nullptr;
    }
    self.controllerInitialised = true;

    // A host connects the two halves so the controller learns the component's parameters.
    self.component->queryInterface(connectionPointIid, (void**) &self.componentPoint);
    self.controller->queryInterface(connectionPointIid, (void**) &self.controllerPoint);
    if (self.componentPoint != nullptr && self.controllerPoint != nullptr)
    {
        self.componentPoint->connect(self.controllerPoint);
        self.controllerPoint->connect(self.componentPoint);
    }
    // This query may fail and leave midiMapping null, which hasMidiMapping reports.
    self.controller->queryInterface(midiMappingIid, (void**) &self.midiMapping);
    return instance;
}

DirectInstance::~DirectInstance()
{
    // Teardown runs in reverse: disconnect both points, release them, terminate the controller
    // then the component (each only if its initialize succeeded), then release both before the
    // module member unloads.
    releaseAndClear(midiMapping);
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
    }
    releaseAndClear(componentPoint);
    releaseAndClear(controllerPoint);
    if (controllerInitialised)
        controller->terminate();
    if (componentInitialised)
        component->terminate();
    releaseAndClear(controller);
    releaseAndClear(component);
}

std::vector<int> DirectInstance::eventInputChannels() const
{
    std::vector<int> channels;
    // BusInfo is zero-initialised and the result of getBusInfo is not checked, so a bus whose
    // query fails is reported with a channel count of 0.
    const int buses = component->getBusCount(Steinberg::Vst::kEvent, Steinberg::Vst::kInput);
    for (int b = 0; b < buses; ++b)
    {
        Steinberg::Vst::BusInfo info{};
        component->getBusInfo(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, b, info);
        channels.push_back(info.channelCount);
    }
    return channels;
}

std::vector<std::uint32_t> DirectInstance::parameterIds() const
{
    std::vector<std::uint32_t> ids;
    const int count = controller->getParameterCount();
    // Indices whose getParameterInfo fails are skipped, so the result can be shorter than
    // getParameterCount.
    for (int i = 0; i < count; ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == Steinberg::kResultOk)
            ids.push_back(info.id);
    }
    return ids;
}

std::optional<std::uint32_t> DirectInstance::midiControllerAssignment(int bus, int channel, int controllerNumber) const
{
    Steinberg::Vst::ParamID id = 0;
    // midiMapping is dereferenced without a check, so callers must see hasMidiMapping true first;
    // any answer other than kResultTrue, including kResultFalse, becomes nullopt.
    if (midiMapping->getMidiControllerAssignment(bus, (Steinberg::int16) channel,
                                                 (Steinberg::Vst::CtrlNumber) controllerNumber, id)
        != Steinberg::kResultTrue)
        return std::nullopt;
    return id;
}
} // namespace tormeldrizzek::testhost

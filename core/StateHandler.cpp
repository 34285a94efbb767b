#include "core/StateHandler.h"

#include "core/DiscreteValueReporter.h"
#include "base/Diagnostics.h"
#include "base/PluginState.h"
#include "base/Utf8Text.h"
#include "base/XmlValueTree.h"
#include "engine/additive/QualityLevels.h"

#include <unordered_set>

namespace tormeldrizzek
{
thread_local int stateApplyDepth = 0;

namespace
{
// The state's nodes besides the parameters: what they hold lives outside the parameter tree.
bool isRebuiltStateNode(const juce::Identifier& type)
{
    return type == tuningStateId || type == filterStateId || type == oscillatorStateId || type == currentPresetStateId;
}

// A host may leave a discrete parameter between two options (a toggle at 0.18 plays Off). A
// restore that keeps the option changes nothing the framework sees, so the parameter would go on
// reporting the host's value instead of the state's; each goes to its option's exact value.
void settleDiscreteParameters(const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged != nullptr && ranged->isDiscrete())
        {
            const float exact = DiscreteValueReporter::exactValue(*ranged, ranged->getValue());
            if (exact != ranged->getValue())
                ranged->setValueNotifyingHost(exact);
        }
}
// A reason inside the sentence: its own closing full stop goes.
juce::String asClause(const juce::String& reason)
{
    return reason.trimEnd().trimCharactersAtEnd(".");
}
} // namespace

StateHandler::StateHandler(juce::AudioProcessorValueTreeState& parameters, ModuleControls& moduleControls,
                           FilterControls& filterControls, TuningManager& tuning, ResynthesisManager& resynthesis,
                           PresetManager& presets, std::atomic<std::int64_t>& generation,
                           juce::CriticalSection& lock) noexcept
    : parameterTree(parameters),
      modules(moduleControls),
      filters(filterControls),
      tuningManager(tuning),
      resynthesisManager(resynthesis),
      presetManager(presets),
      stateGeneration(generation),
      stateLock(lock)
{
}

void StateHandler::save(juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock(stateLock);
    destData.reset();
    if (auto xml = buildStateTree().createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destData);
}

void StateHandler::restore(const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock(stateLock);
    if (!isReadableStateBlock(data, sizeInBytes))
        return;
    // The framework's tag test ignores letter case; a root differing only in case is then
    // refused, with its log line, by applyStateTree.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes))
        if (xml->hasTagName(stateRootType.toString()))
            applyStateTree(valueTreeFromXml(*xml));
}

juce::ValueTree StateHandler::buildStateTree()
{
    auto root = parameterTree.copyState();
    root.setProperty(stateVersionPropertyId, stateFormatVersion, nullptr);

    juce::ValueTree filter(filterStateId);
    filter.setProperty(filterTypeIdPropertyId, stateIds::filterTypeId(filters.getFilterType()), nullptr);

    juce::ValueTree oscillator(oscillatorStateId);
    oscillator.setProperty(oscillatorTypeIdPropertyId, stateIds::oscillatorTypeId((int) modules.getOscillatorType()),
                           nullptr);
    oscillator.setProperty(classicWaveformIdPropertyId, stateIds::classicWaveformId(modules.getClassicWaveform()),
                           nullptr);
    oscillator.setProperty(qualityPropertyId, additiveQuality::clamped(modules.getQuality()), nullptr);
    if (modules.getOscillatorType() == OscillatorType::resynthesis || resynthesisManager.getStatus().hasAnalysis)
        oscillator.appendChild(resynthesisManager.buildStateNode(true), nullptr);

    juce::ValueTree tuning(tuningStateId);
    tuning.setProperty(tuningSourceIdPropertyId, stateIds::tuningSourceId((int) tuningManager.getSource()), nullptr);
    tuning.setProperty(sclTextPropertyId, fromUtf8(tuningManager.getSclText()), nullptr);
    tuning.setProperty(kbmTextPropertyId, fromUtf8(tuningManager.getKbmText()), nullptr);
    tuning.setProperty(kbmNamePropertyId, fromUtf8(tuningManager.getKbmName()), nullptr);

    // An apply keeps these nodes out of the parameter tree's state; should one be there all the
    // same, it goes, so that each is written once, from what is current.
    for (int i = root.getNumChildren(); --i >= 0;)
        if (isRebuiltStateNode(root.getChild(i).getType()))
            root.removeChild(i, nullptr);
    root.appendChild(filter, nullptr);
    root.appendChild(oscillator, nullptr);
    root.appendChild(tuning, nullptr);
    if (auto current = presetManager.captureCurrentPreset(); current.isValid())
        root.appendChild(current, nullptr);
    return root;
}

bool StateHandler::applyStateTree(juce::ValueTree tree)
{
    if (!hasStateRoot(tree))
        return false;
    auto copy = tree.createCopy();
    if (copy.hasProperty(stateVersionPropertyId))
    {
        const int version = (int) copy.getProperty(stateVersionPropertyId);
        if (version > stateFormatVersion)
            diagnostics::log("state version " + juce::String(version) + " is newer than this build's "
                             + juce::String(stateFormatVersion) + "; loading best-effort.");
    }
    ScopedStateApplication applying;
    tuningLeftOut.clear();
    analysisLeftOut.clear();

    auto currentPreset = copy.getChildWithName(currentPresetStateId);
    if (currentPreset.isValid())
        copy.removeChild(currentPreset, nullptr);

    if (auto tuning = copy.getChildWithName(tuningStateId); tuning.isValid())
        restoreTuningState(tuning);

    if (auto filter = copy.getChildWithName(filterStateId);
        filter.isValid() && filter.hasProperty(filterTypeIdPropertyId))
        filters.setFilterType(stateIds::filterTypeFromId(filter[filterTypeIdPropertyId].toString()));

    if (auto oscillator = copy.getChildWithName(oscillatorStateId); oscillator.isValid())
    {
        if (oscillator.hasProperty(oscillatorTypeIdPropertyId))
            modules.setOscillatorType(
                (OscillatorType) stateIds::oscillatorTypeFromId(oscillator[oscillatorTypeIdPropertyId].toString()));
        if (oscillator.hasProperty(classicWaveformIdPropertyId))
            modules.setClassicWaveform(
                stateIds::classicWaveformFromId(oscillator[classicWaveformIdPropertyId].toString()));
        if (oscillator.hasProperty(qualityPropertyId))
            modules.setQuality(additiveQuality::clamped((int) oscillator[qualityPropertyId]));
        if (auto node = oscillator.getChildWithName(resynthesisStateId); node.isValid())
        {
            juce::String error;
            if (!resynthesisManager.restoreStateNode(node, error))
            {
                diagnostics::log("stored resynthesis analysis could not be restored: " + error);
                analysisLeftOut = error;
            }
        }
        else
        {
            resynthesisManager.clear();
        }
    }

    // These nodes are read above and written afresh by every save, so the parameter tree never
    // keeps them: a parameter id on one of them (no writer puts it there) must not make the
    // framework hold that parameter's value on a node the next save drops.
    for (int i = copy.getNumChildren(); --i >= 0;)
        if (isRebuiltStateNode(copy.getChild(i).getType()))
            copy.removeChild(i, nullptr);
    // One node per parameter id, the first, which is the one the framework binds: a later one
    // (no writer makes one) would come back in the save and read differently. A node of another
    // kind that names a parameter (none does) keeps its place but loses the name, so that the
    // framework binds the parameter to a PARAM node only.
    std::unordered_set<juce::String> seenIds;
    for (int i = 0; i < copy.getNumChildren();)
    {
        auto child = copy.getChild(i);
        if (!child.hasType(parameterStateId) && child.hasProperty(parameterIdPropertyId)
            && parameterTree.getParameter(child[parameterIdPropertyId].toString()) != nullptr)
            child.removeProperty(parameterIdPropertyId, nullptr);
        if (child.hasType(parameterStateId) && child.hasProperty(parameterIdPropertyId))
        {
            const auto id = child[parameterIdPropertyId].toString();
            if (!seenIds.insert(id).second)
            {
                copy.removeChild(i, nullptr);
                continue;
            }
        }
        ++i;
    }
    completeParameterValues(copy, parameterTree.processor.getParameters());
    parameterTree.replaceState(copy);
    settleDiscreteParameters(parameterTree.processor.getParameters());
    presetManager.restoreCurrentPreset(currentPreset);

    stateGeneration.fetch_add(1);
    return true;
}

juce::ValueTree StateHandler::capturePresetState()
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock lock(stateLock);
        tree = buildStateTree();
    }
    if (auto current = tree.getChildWithName(currentPresetStateId); current.isValid())
        tree.removeChild(current, nullptr);
    if (auto oscillator = tree.getChildWithName(oscillatorStateId); oscillator.isValid())
    {
        if (modules.getOscillatorType() == OscillatorType::resynthesis)
            ResynthesisManager::stripSourceIdentity(oscillator);
        else if (auto node = oscillator.getChildWithName(resynthesisStateId); node.isValid())
            oscillator.removeChild(node, nullptr);
    }
    return tree;
}

void StateHandler::restoreTuningState(const juce::ValueTree& tuningNode)
{
    std::string error;
    if (!tuningManager.loadScaleFromText(toUtf8(tuningNode[sclTextPropertyId].toString()),
                                         toUtf8(tuningNode[kbmTextPropertyId].toString()), error, {}))
    {
        diagnostics::log("stored tuning could not be parsed: " + fromUtf8(error));
        tuningLeftOut = fromUtf8(error);
    }
    if (const auto name = tuningNode[kbmNamePropertyId].toString(); name.isNotEmpty())
        tuningManager.setKbmName(toUtf8(name));
    if (tuningNode.hasProperty(tuningSourceIdPropertyId))
        tuningManager.setSource(
            (TuningSource) stateIds::tuningSourceFromId(tuningNode[tuningSourceIdPropertyId].toString()));
}

juce::ValueTree StateHandler::presetStateToApply(const juce::ValueTree& state, bool tuningLocked)
{
    auto copy = state.createCopy();
    // Every Tuning node goes: a preset may carry more than one, and any left would be applied.
    if (tuningLocked)
        for (auto tuning = copy.getChildWithName(tuningStateId); tuning.isValid();
             tuning = copy.getChildWithName(tuningStateId))
            copy.removeChild(tuning, nullptr);
    if (auto oscillator = copy.getChildWithName(oscillatorStateId); oscillator.isValid())
        ResynthesisManager::stripSourceIdentity(oscillator);
    return copy;
}

juce::String StateHandler::describeLeftOut(const juce::String& subject) const
{
    juce::StringArray leftOut, staying;
    if (tuningLeftOut.isNotEmpty())
    {
        leftOut.add("its tuning (" + asClause(tuningLeftOut) + ")");
        staying.add("the previous tuning stays");
    }
    if (analysisLeftOut.isNotEmpty())
    {
        leftOut.add("its resynthesis analysis (" + asClause(analysisLeftOut) + ")");
        staying.add("the Resynthesis model has no sample until one is loaded");
    }
    if (leftOut.isEmpty())
        return {};
    return subject + " was loaded without " + leftOut.joinIntoString(" and ") + "; " + staying.joinIntoString(" and ")
           + ".";
}
} // namespace tormeldrizzek

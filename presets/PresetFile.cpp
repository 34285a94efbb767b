#include "presets/PresetFile.h"

#include "base/TextFile.h"
#include "base/ExternalXml.h"
#include "base/XmlValueTree.h"

#include <cstring>

#include "base/PluginState.h"

namespace tormeldrizzek::presetFile
{
namespace
{
const juce::Identifier presetRootType("TormelDrizzekPreset");
const juce::Identifier presetStateType("state");
const juce::Identifier versionId("version");
const juce::Identifier nameId("name");
const juce::Identifier bankId("bank");

// Writes the document in the framework's default text format to a temporary file beside the
// target, flushed to disk, and renames it over the target, so an earlier file is replaced whole
// or not at all. The framework's own file writer is not used: it misses a short write of its
// last buffer (a full disk or a size limit) and would then put a truncated file in place.
bool writeReplacing(const juce::XmlElement& xml, const juce::File& target)
{
    juce::MemoryOutputStream text;
    xml.writeTo(text, {});

    const juce::TemporaryFile temp(target);
    {
        juce::FileOutputStream out(temp.getFile());
        if (!out.openedOk())
            return false;
        const bool written = out.write(text.getData(), text.getDataSize());
        out.flush();
        if (!written || out.getStatus().failed())
            return false;
    }
    // The size on disk is what tells whether the buffered write went through whole.
    if (temp.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;
    return temp.overwriteTargetFileWithTemporary();
}

const juce::XmlElement* firstStateElement(const juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(presetStateType.toString()))
            return child;
    return nullptr;
}
} // namespace

juce::ValueTree wrap(const juce::ValueTree& state, const juce::String& name, const juce::String& bank)
{
    juce::ValueTree preset(presetRootType);
    preset.setProperty(versionId, presetFormatVersion, nullptr);
    preset.setProperty(nameId, name, nullptr);
    if (bank.isNotEmpty())
        preset.setProperty(bankId, bank, nullptr);

    juce::ValueTree stateNode(presetStateType);
    stateNode.appendChild(state.createCopy(), nullptr);
    preset.appendChild(stateNode, nullptr);
    return preset;
}

bool save(const juce::ValueTree& state, const juce::String& name, const juce::String& bank, const juce::File& file,
          juce::String& error)
{
    error.clear();

    const auto folder = file.getParentDirectory();
    if (!folder.isDirectory() && !folder.createDirectory())
    {
        error = "Could not create the folder " + folder.getFullPathName() + ".";
        return false;
    }

    const auto xml = wrap(state, name, bank).createXml();
    if (xml == nullptr || !writeReplacing(*xml, file))
    {
        error = file.getFullPathName() + " could not be written.";
        return false;
    }
    return true;
}

bool parseXml(const juce::String& xmlText, const juce::String& fallbackName, PresetInfo& info, juce::String& error)
{
    error.clear();

    // The framework's reader never returns on a processing instruction inside an element, and
    // overflows the stack on deep nesting: such text is refused before it reaches the reader.
    const auto* utf8 = xmlText.toRawUTF8();
    if (const auto fault = findXmlTextFault(utf8, std::strlen(utf8)); fault != XmlTextFault::none)
    {
        error = fallbackName + " is not valid XML: " + describeXmlTextFault(fault);
        return false;
    }

    juce::XmlDocument document(xmlText);
    const auto root = document.getDocumentElement(false);
    if (root == nullptr)
    {
        // The reader names no fault for text that is no element at all (words, a stray byte):
        // the sentence still says why rather than end at its colon.
        const auto reason = document.getLastParseError();
        error = fallbackName + " is not valid XML: "
                + (reason.isNotEmpty() ? reason : juce::String("it does not start with an element."));
        return false;
    }

    // Tags are compared ignoring case, as the framework's tag test does; the comparison is
    // written out here because that test complains in debug builds when only the case differs.
    if (!root->getTagName().equalsIgnoreCase(presetRootType.toString()))
    {
        error = fallbackName + " is not a Tormel Drizzek preset.";
        return false;
    }

    const auto* stateElement = firstStateElement(*root);
    const auto* stateTree = stateElement != nullptr ? stateElement->getFirstChildElement() : nullptr;
    if (stateTree == nullptr)
    {
        error = fallbackName + " has no state to load.";
        return false;
    }

    info = PresetInfo();
    info.version = root->getIntAttribute(versionId);
    info.name = root->hasAttribute(nameId) ? root->getStringAttribute(nameId) : fallbackName;
    info.bank = root->getStringAttribute(bankId);

    // A text node before the tree gives no tree.
    info.state = valueTreeFromXml(*stateTree);
    if (!info.state.isValid())
    {
        error = fallbackName + " has a state that could not be read.";
        return false;
    }

    if (info.state.getType() != stateRootType)
    {
        error = fallbackName + " has a state from another plugin.";
        return false;
    }
    return true;
}

bool parseFile(const juce::File& file, PresetInfo& info, juce::String& error)
{
    error.clear();

    if (!file.existsAsFile())
    {
        error = file.getFullPathName() + " could not be found.";
        return false;
    }

    juce::String text;
    if (!textFile::decodeUnicode(textFile::readRegularFile(file), text) || text.isEmpty())
    {
        error = file.getFileName() + " could not be read.";
        return false;
    }
    return parseXml(text, file.getFileNameWithoutExtension(), info, error);
}
} // namespace tormeldrizzek::presetFile

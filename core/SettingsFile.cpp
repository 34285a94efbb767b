/*
 * Builds the properties-file options for the settings file and guards reading and saving against
 * text the framework's XML reader must not be given. The folder is an absolute TD_SETTINGS_DIR
 * when one is set, and a per-user application-data folder otherwise. Every helper takes its file
 * from options(true), so the folder, the readability check and the read-only open all point at the
 * same file.
 */
#include "core/SettingsFile.h"

#include "base/ExternalXml.h"

#include <cstring>

namespace tormeldrizzek::settingsFile
{
namespace
{
juce::String overrideFolder()
{
    const auto value = juce::SystemStats::getEnvironmentVariable("TD_SETTINGS_DIR", {});
    // A relative value would make the file's place depend on the host's working folder.
    return juce::File::isAbsolutePath(value) ? value : juce::String();
}
} // namespace

juce::PropertiesFile::Options options(bool doNotSave)
{
    juce::PropertiesFile::Options o;
    o.applicationName = "settings";
    o.filenameSuffix = ".xml";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.doNotSave = doNotSave;
    // The override wins over the platform folder; an empty or relative variable falls through to
    // the platform branch.
    if (const auto dir = overrideFolder(); dir.isNotEmpty())
        o.folderName = dir;
    else
#if JUCE_LINUX || JUCE_BSD
        // The framework resolves a Linux folder name against the home folder; naming the
        // application-data folder relative to it keeps XDG_CONFIG_HOME in effect.
        o.folderName = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                           .getChildFile("Halvek/TormelDrizzek")
                           .getRelativePathFrom(juce::File::getSpecialLocation(juce::File::userHomeDirectory));
#else
        o.folderName = "Halvek/TormelDrizzek";
#endif
    return o;
}

juce::File folder()
{
    return options(true).getDefaultFile().getParentDirectory();
}

bool isReadable()
{
    return isReadableXmlFile(options(true).getDefaultFile());
}

std::unique_ptr<juce::PropertiesFile> openForReading()
{
    // The check comes first because constructing the properties file reads and parses the file at
    // once.
    if (!isReadable())
        return nullptr;
    return std::make_unique<juce::PropertiesFile>(options(true));
}

juce::StringArray removeUnwritableValues(juce::PropertiesFile& file)
{
    juce::StringArray unwritable;
    const auto& values = file.getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        // toRawUTF8 gives null-terminated text, so strlen yields its byte length.
        const auto* utf8 = values.getAllValues()[i].toRawUTF8();
        if (!isReadableXmlText(utf8, std::strlen(utf8)))
            unwritable.add(values.getAllKeys()[i]);
    }
    // Keys are collected first and removed afterwards, since removing inside the first loop would
    // shift the indices it walks.
    for (const auto& key : unwritable)
        file.removeValue(key);
    return unwritable;
}
} // namespace tormeldrizzek::settingsFile

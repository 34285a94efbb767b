#include "core/SettingsFile.h"

namespace tormeldrizzek::settingsFile
{
namespace
{
juce::String overrideFolder()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("TD_SETTINGS_DIR", {});
    // A relative value would make the file's place depend on the host's working folder.
    return juce::File::isAbsolutePath (value) ? value : juce::String();
}
} // namespace

juce::PropertiesFile::Options options (bool doNotSave)
{
    juce::PropertiesFile::Options o;
    o.applicationName = "settings";
    o.filenameSuffix = ".xml";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.doNotSave = doNotSave;
    if (const auto dir = overrideFolder(); dir.isNotEmpty())
        o.folderName = dir;
    else
       #if JUCE_LINUX || JUCE_BSD
        // The framework resolves a Linux folder name against the home folder; naming the
        // application-data folder relative to it keeps XDG_CONFIG_HOME in effect.
        o.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                           .getChildFile ("Halvek/TormelDrizzek")
                           .getRelativePathFrom (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
       #else
        o.folderName = "Halvek/TormelDrizzek";
       #endif
    return o;
}

juce::File folder() { return options (true).getDefaultFile().getParentDirectory(); }
} // namespace tormeldrizzek::settingsFile

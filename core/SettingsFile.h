#pragma once
// The small settings file shared by the processor (read only) and the editor.
#include <juce_data_structures/juce_data_structures.h>

namespace tormeldrizzek::settingsFile
{
// Options of the properties file "settings.xml" in Halvek/TormelDrizzek under the user
// application-data folder, or in TD_SETTINGS_DIR when that holds an absolute path.
// `doNotSave` is true for the processor, which never writes the file.
juce::PropertiesFile::Options options (bool doNotSave);

// The folder the file lies in (for showing it to the user).
juce::File folder();
} // namespace tormeldrizzek::settingsFile

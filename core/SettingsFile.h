#pragma once
// The small settings file shared by the processor (read only) and the editor.
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tormeldrizzek::settingsFile
{
// Options of the properties file "settings.xml" in Halvek/TormelDrizzek under the user
// application-data folder, or in TD_SETTINGS_DIR when that holds an absolute path.
// `doNotSave` is true for the processor, which never writes the file.
juce::PropertiesFile::Options options(bool doNotSave);

// The folder the file lies in (for showing it to the user).
juce::File folder();

// False when the file holds text that the framework's XML reader must not be given (it could
// hang or read past the text); such a file is treated as one that cannot be opened.
bool isReadable();

// The file opened for reading only, or null when it is not readable.
std::unique_ptr<juce::PropertiesFile> openForReading();

// Removes the values that the framework could not write back (on saving it reads every value as
// XML, and would hang on a processing instruction inside one) and returns their keys. Called on
// a file that will be saved, before it is.
juce::StringArray removeUnwritableValues(juce::PropertiesFile& file);
} // namespace tormeldrizzek::settingsFile

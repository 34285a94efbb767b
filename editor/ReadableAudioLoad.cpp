/*
 * Refuses an existing file that does not open as audio before the resynthesis load ever sees it.
 */
#include "editor/ReadableAudioLoad.h"

namespace tormeldrizzek
{
bool loadResynthesisFileIfReadable(ResynthesisControls& controls, const juce::File& file, juce::String& error)
{
    error.clear();
    if (file.existsAsFile() && !ResynthesisControls::resynthesisFileOpens(file, error))
        return false;
    return controls.loadResynthesisFile(file, error);
}
} // namespace tormeldrizzek

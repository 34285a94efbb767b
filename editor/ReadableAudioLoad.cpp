#include "editor/ReadableAudioLoad.h"

#include "resynthesis/ResynthesisSourceReader.h"

namespace tormeldrizzek
{
bool loadResynthesisFileIfReadable(ResynthesisControls& controls, const juce::File& file, juce::String& error)
{
    error.clear();
    if (file.existsAsFile() && !resynthesisSourceOpens(file, error))
        return false;
    return controls.loadResynthesisFile(file, error);
}
} // namespace tormeldrizzek

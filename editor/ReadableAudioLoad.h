#pragma once

#include "core/ControlInterfaces.h"

#include <juce_core/juce_core.h>

namespace tormeldrizzek
{
// Message thread. Hands `file` to the resynthesis only when it opens as audio: a file that
// cannot be read (a text file named .wav, say) is refused with the reader's sentence in `error`
// and leaves the sample, its analysis and the patch as they were, instead of failing later in
// the analysis with the model already switched to it. A missing file gets the load's own
// " could not be found." sentence.
bool loadResynthesisFileIfReadable(ResynthesisControls& controls, const juce::File& file, juce::String& error);
} // namespace tormeldrizzek

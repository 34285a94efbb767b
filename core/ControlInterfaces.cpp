/*
 * Forwards the static file check to resynthesisFileAnalyses, passing its result and error
 * unchanged.
 */
#include "core/ControlInterfaces.h"

#include "resynthesis/ResynthesisAnalyser.h"

namespace tormeldrizzek
{
bool ResynthesisControls::resynthesisFileOpens(const juce::File& file, juce::String& error)
{
    return resynthesisFileAnalyses(file, error);
}
} // namespace tormeldrizzek

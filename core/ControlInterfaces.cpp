#include "core/ControlInterfaces.h"

#include "resynthesis/ResynthesisSourceReader.h"

namespace tormeldrizzek
{
bool ResynthesisControls::resynthesisFileOpens(const juce::File& file, juce::String& error)
{
    return resynthesisSourceOpens(file, error);
}
} // namespace tormeldrizzek

#include "core/ControlInterfaces.h"

#include "engine/additive/AdditiveEngine.h"
#include "resynthesis/ResynthesisSourceReader.h"

#include <algorithm>

namespace tormeldrizzek
{
static_assert(std::ranges::equal(ModuleControls::qualityLevels, AdditiveEngine::qualityLevels),
              "the editor offers exactly the engine's quality levels");

bool ResynthesisControls::resynthesisFileOpens(const juce::File& file, juce::String& error)
{
    return resynthesisSourceOpens(file, error);
}
} // namespace tormeldrizzek

/*
 * Creates one filter per FilterType value: 0 through 7 each map to a newly made object of one
 * filter class, owned by the caller through the returned unique_ptr.
 */
#include "engine/FilterFactory.h"

#include "engine/BypassFilter.h"
#include "engine/CombFilter.h"
#include "engine/FormantFilter.h"
#include "engine/FourPoleBpfFilter.h"
#include "engine/NotchFilter.h"
#include "engine/RKLadderFilter.h"
#include "engine/TeeBeeFilter.h"
#include "engine/TwoPoleHpfFilter.h"

namespace tormeldrizzek
{
std::unique_ptr<FilterInterface> createFilterOfType (FilterType type)
{
    switch (type)
    {
        case 0: return std::make_unique<TeeBeeFilter>();
        case 1: return std::make_unique<BypassFilter>();
        case 2: return std::make_unique<FourPoleBpfFilter>();
        case 3: return std::make_unique<RKLadderFilter>();
        case 4: return std::make_unique<TwoPoleHpfFilter>();
        case 5: return std::make_unique<FormantFilter>();
        case 6: return std::make_unique<NotchFilter>();
        case 7: return std::make_unique<CombFilter>();
        // Any other value yields null, so callers must check the result before using it.
        default: return nullptr;
    }
}
} // namespace tormeldrizzek

/*
 * Builds the voice filter for a type number: each value 0 through 7 allocates a new filter of one
 * kind, and the caller owns the returned pointer.
 */
#include "engine/filters/FilterFactory.h"

#include "engine/filters/BypassFilter.h"
#include "engine/filters/CombFilter.h"
#include "engine/filters/FormantFilter.h"
#include "engine/filters/FourPoleBpfFilter.h"
#include "engine/filters/NotchFilter.h"
#include "engine/filters/RKLadderFilter.h"
#include "engine/filters/TeeBeeFilter.h"
#include "engine/filters/TwoPoleHpfFilter.h"

namespace tormeldrizzek
{
std::unique_ptr<FilterInterface> createFilterOfType(FilterType type)
{
    switch (type)
    {
        case 0:
            return std::make_unique<TeeBeeFilter>();
        case 1:
            return std::make_unique<BypassFilter>();
        case 2:
            return std::make_unique<FourPoleBpfFilter>();
        case 3:
            return std::make_unique<RKLadderFilter>();
        case 4:
            return std::make_unique<TwoPoleHpfFilter>();
        case 5:
            return std::make_unique<FormantFilter>();
        case 6:
            return std::make_unique<NotchFilter>();
        case 7:
            return std::make_unique<CombFilter>();
        // Any other type gives no filter, since FilterType is an open int rather than a closed
        // enum.
        default:
            return nullptr;
    }
}
} // namespace tormeldrizzek

#pragma once
// The creation table of the voice filters.
#include "engine/filters/FilterInterface.h"

#include <memory>

namespace tormeldrizzek
{
// A new filter of the given type at its defaults (44100 Hz, resonance 0); nullptr for a type
// outside 0..7, whose voices then run unfiltered and untrimmed. Allocates: creation and type
// changes only.
std::unique_ptr<FilterInterface> createFilterOfType(FilterType type);
} // namespace tormeldrizzek

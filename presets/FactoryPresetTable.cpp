/*
 * Builds the embedded factory table from the generated resource list, its count and its two lookup
 * functions, compiled into the plug-in.
 */
#include "presets/FactoryPresetTable.h"

#include <FactoryPresetsData.h>

namespace tormeldrizzek
{
FactoryPresetTable FactoryPresetTable::embedded()
{
    return { FactoryPresetsData::namedResourceList, FactoryPresetsData::namedResourceListSize,
             FactoryPresetsData::getNamedResource, FactoryPresetsData::getNamedResourceOriginalFilename };
}
} // namespace tormeldrizzek

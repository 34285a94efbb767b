#pragma once
// A view of a generated resource table holding factory preset documents. The catalogue reads
// the embedded table through it; tests and tools can hand the manager a table of their own.

namespace tormeldrizzek
{
struct FactoryPresetTable
{
    const char* const* names = nullptr; // resource names in table order
    int size = 0;
    // The generated lookups: data and size by resource name (null and 0 when unknown), and the
    // file name a resource was made from (null when unknown).
    const char* (*getNamedResource)(const char* resourceName, int& size) = nullptr;
    const char* (*getNamedResourceOriginalFilename)(const char* resourceName) = nullptr;

    // The presets embedded in the plug-in.
    static FactoryPresetTable embedded();
};
} // namespace tormeldrizzek

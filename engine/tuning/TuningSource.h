#pragma once

#include <cstdint>

namespace tormeldrizzek
{

// Where note frequencies come from.
enum class TuningSource : std::int32_t
{
    twelveEd2 = 0, // 440 x 2^((n - 69)/12), no scale
    scala = 1,     // the published Scala scale and keyboard mapping
    mtsEsp = 2     // an MTS-ESP master, through the client library
};

} // namespace tormeldrizzek

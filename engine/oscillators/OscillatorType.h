#pragma once

#include <cstdint>

namespace tormeldrizzek
{

// Also the index into the module catalogue and the value stored in the state tree.
enum class OscillatorType : std::int32_t
{
    classic = 0,
    geometric = 1,
    arithmetic = 2,
    modulation = 3,
    splitString = 4,
    resynthesis = 5
};

inline constexpr int numOscillatorTypes = 6;

} // namespace tormeldrizzek

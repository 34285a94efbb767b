#pragma once

namespace tormeldrizzek
{
// The analysis window. An int enumeration because the state tree and the editor carry it as one.
enum class ResynthesisWindow : int
{
    hann = 0,
    hamming = 1,
    rectangular = 2
};
} // namespace tormeldrizzek

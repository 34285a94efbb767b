#pragma once

#include <array>

namespace tormeldrizzek
{
struct ResynthesisFft
{
    // The only FFT sizes an analysis accepts (32768 is deliberately absent).
    static constexpr std::array<int, 6> sizes{ 1024, 2048, 4096, 8192, 16384, 65536 };

    static constexpr bool isAccepted(int size) noexcept
    {
        for (int s : sizes)
            if (s == size)
                return true;
        return false;
    }
};
} // namespace tormeldrizzek

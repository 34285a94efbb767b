#pragma once

namespace tormeldrizzek
{

class LinearCongruentialRandom;

// Where a pluck's excitation lies inside the burst buffer, and how long it is.
struct PluckExcitation
{
    const float* samples = nullptr;
    int count = 0;
};

// Fills `burst` with max(burstLength, length) samples of pink noise (at most `burstCapacity`),
// scaled to a peak of 1 around a zero mean, and returns its last `length` samples (fewer when the
// buffer cannot hold that many) with their own mean removed, so the string starts without DC.
// Audio thread: no allocation; the filter restarts from rest for every burst.
PluckExcitation makePluckExcitation(LinearCongruentialRandom& random, float* burst, int burstCapacity, int burstLength,
                                    int length) noexcept;

} // namespace tormeldrizzek

// The partial tracking of the resynthesis oscillator: slot tables that persist from frame to
// frame, the projection of an analysis frame onto them and the choice of the current and the
// lookahead frame. Fixed arrays only, so it can run inside the audio block.
#include "engine/oscillators/ResynthesisOscillator.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tormeldrizzek
{

void ResynthesisOscillator::clearTrackTable(TrackTable& table) noexcept
{
    for (auto& slot : table.slots)
        slot = TrackSlot{};
    // Slot 0 sits on top of the stack, so births fill the table from the bottom.
    for (int i = 0; i < maxSlots; ++i)
        table.freeSlots[i] = maxSlots - 1 - i;
    table.freeCount = maxSlots;
    table.candidateCount = 0;
    table.nextSerial = 0;
    table.frame = -1;
    table.orderCount = 0;
}

float ResynthesisOscillator::initialPhaseFor(int serial) noexcept
{
    // A fixed hash of the birth number: every note starts with the same phases, and the phases
    // of neighbouring births are unrelated, which keeps the onset from peaking.
    std::uint32_t x = static_cast<std::uint32_t>(serial) * 0x9E3779B1u - 0x61C88647u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<float>(static_cast<double>(x & 0xFFFFFFu) * (1.0 / 16777216.0));
}

void ResynthesisOscillator::resetTracking() noexcept
{
    currentTable = 0;
    clearTrackTable(tables[0]);
    clearTrackTable(tables[1]);
    lookaheadValid = false;
    qualityRaised = false;
    lastBuiltFrame = -1;
    builtCount = -1;
    remapPending = true;
    resetSlotMaps();
}

int ResynthesisOscillator::allocateSlot(TrackTable& table) noexcept
{
    if (table.freeCount > 0)
        return table.freeSlots[--table.freeCount];

    // No free slot: steal the quietest one that is already missing its peak.
    int best = -1;
    for (int s = 0; s < maxSlots; ++s)
    {
        const TrackSlot& slot = table.slots[s];
        if (slot.active && slot.missedFrames > 0 && (best < 0 || slot.amplitude < table.slots[best].amplitude))
            best = s;
    }
    if (best >= 0)
        table.slots[best].active = false;
    return best;
}

void ResynthesisOscillator::birthSlot(TrackTable& table, double ratio, double amplitude) noexcept
{
    const int s = allocateSlot(table);
    if (s < 0 || table.orderCount >= maxSlots)
        return;
    TrackSlot& slot = table.slots[s];
    slot.ratio = static_cast<float>(ratio);
    slot.amplitude = static_cast<float>(amplitude);
    slot.serial = table.nextSerial++;
    slot.missedFrames = 0;
    slot.active = true;
    slot.fadeRemaining = birthFadeSamples;
    slot.phase = initialPhaseFor(slot.serial);
    table.order[table.orderCount++] = s;
}

void ResynthesisOscillator::projectTrackingFrame(int frame) noexcept
{
    const TrackTable& current = tables[currentTable];
    TrackTable& ahead = tables[1 - currentTable];

    // 1. The lookahead table starts as a copy of the current one.
    for (int i = 0; i < ahead.orderCount; ++i)
        ahead.slots[ahead.order[i]] = TrackSlot{};
    ahead.frame = frame;
    ahead.nextSerial = current.nextSerial;
    ahead.candidateCount = 0;
    ahead.orderCount = 0;
    std::copy(std::begin(current.freeSlots), std::end(current.freeSlots), std::begin(ahead.freeSlots));
    ahead.freeCount = current.freeCount;
    for (int i = 0; i < current.orderCount; ++i)
        ahead.slots[current.order[i]] = current.slots[current.order[i]];

    // 2. The frame's peaks. Offsets that fall or run past the arrays count as an empty frame.
    const float* peakRatios = nullptr;
    const float* peakAmplitudes = nullptr;
    int k = 0;
    if (lastAnalysis != nullptr && frame >= 0
        && static_cast<std::size_t>(frame) + 1 < lastAnalysis->frameOffsets.size())
    {
        const std::size_t start = lastAnalysis->frameOffsets[static_cast<std::size_t>(frame)];
        const std::size_t end = lastAnalysis->frameOffsets[static_cast<std::size_t>(frame) + 1];
        if (start < end && end <= lastAnalysis->ratios.size() && end <= lastAnalysis->amplitudes.size())
        {
            peakRatios = lastAnalysis->ratios.data() + start;
            peakAmplitudes = lastAnalysis->amplitudes.data() + start;
            k = static_cast<int>(std::min<std::size_t>(end - start, INT_MAX));
        }
    }
    float strongest = 0.0f;
    for (int p = 0; p < k; ++p)
        strongest = std::max(strongest, peakAmplitudes[p]);
    const int peaks = std::min(k, std::max(engine.getMaxPartials(), 128));
    std::fill(peakTaken, peakTaken + maxSlots, false);

    // 3 and 4. Continue the slots of the current frame where a peak matches them.
    const int previous = current.orderCount;
    for (int l = 0; l < previous; ++l)
    {
        previousRatios[l] = current.slots[current.order[l]].ratio;
        previousAmplitudes[l] = current.slots[current.order[l]].amplitude;
        matchesA[l] = ResynthesisPeakMatch{};
    }
    for (int p = 0; p < peaks; ++p)
        matchesB[p] = ResynthesisPeakMatch{};
    ResynthesisPeakShift shift;
    if (peaks > 0 && previous > 0)
        shift = matchResynthesisPeaks({ previousRatios, previousAmplitudes, previous, 1 },
                                      { peakRatios, peakAmplitudes, peaks, 1 }, matchesA, matchesB);
    for (int l = 0; l < previous; ++l)
    {
        const int s = current.order[l];
        TrackSlot& slot = ahead.slots[s];
        const int p = peaks > 0 ? matchesA[l].partner : -1;
        if (p >= 0 && (!shift.valid || matchesA[l].coherent))
        {
            slot.ratio = peakRatios[p];
            slot.amplitude = peakAmplitudes[p];
            slot.missedFrames = 0;
            peakTaken[p] = true;
            continue;
        }
        // Held for one missed frame, silenced on the second, freed on the third.
        ++slot.missedFrames;
        if (slot.missedFrames == 2)
            slot.amplitude = 0.0f;
        if (slot.missedFrames > 2)
        {
            slot.active = false;
            if (ahead.freeCount < maxSlots)
                ahead.freeSlots[ahead.freeCount++] = s;
        }
    }

    // 5. Births of the loud unmatched peaks; quiet ones wait for a second frame.
    int quietCount = 0;
    for (int p = 0; p < peaks; ++p)
    {
        if (peakTaken[p])
            continue;
        if (peakAmplitudes[p] >= 0.01f * strongest)
            birthSlot(ahead, peakRatios[p], peakAmplitudes[p]);
        else
        {
            quietRatios[quietCount] = peakRatios[p];
            quietAmplitudes[quietCount] = peakAmplitudes[p];
            ++quietCount;
        }
    }

    // 6. A quiet peak is born only in the second consecutive frame that holds it.
    int candidates = 0;
    if (quietCount > 0 && current.candidateCount > 0)
    {
        candidates = std::min(current.candidateCount, maxSlots);
        for (int i = 0; i < candidates; ++i)
        {
            int j = i;
            const float r = current.candidates[i].ratio;
            while (j > 0 && current.candidates[candidateOrder[j - 1]].ratio > r)
            {
                candidateOrder[j] = candidateOrder[j - 1];
                --j;
            }
            candidateOrder[j] = i;
        }
        for (int i = 0; i < candidates; ++i)
        {
            candidateRatios[i] = current.candidates[candidateOrder[i]].ratio;
            candidateAmplitudes[i] = current.candidates[candidateOrder[i]].amplitude;
        }
        matchResynthesisPeaks({ candidateRatios, candidateAmplitudes, candidates, 1 },
                              { quietRatios, quietAmplitudes, quietCount, 1 }, matchesA, matchesB);
    }
    for (int q = 0; q < quietCount; ++q)
    {
        const int partner = candidates > 0 ? matchesB[q].partner : -1;
        const int frames = partner >= 0 ? current.candidates[candidateOrder[partner]].frames + 1 : 1;
        if (frames >= 2)
            birthSlot(ahead, quietRatios[q], quietAmplitudes[q]);
        else if (ahead.candidateCount < maxSlots)
            ahead.candidates[ahead.candidateCount++] = { quietRatios[q], quietAmplitudes[q], frames };
    }

    // 7. The order: the births, then the survivors, sorted by ratio (equal ratios keep order).
    for (int i = 0; i < current.orderCount && ahead.orderCount < maxSlots; ++i)
    {
        const int s = current.order[i];
        if (ahead.slots[s].active && ahead.slots[s].serial < current.nextSerial)
            ahead.order[ahead.orderCount++] = s;
    }
    for (int i = 1; i < ahead.orderCount; ++i)
    {
        const int s = ahead.order[i];
        const float r = ahead.slots[s].ratio;
        int j = i;
        while (j > 0 && ahead.slots[ahead.order[j - 1]].ratio > r)
        {
            ahead.order[j] = ahead.order[j - 1];
            --j;
        }
        ahead.order[j] = s;
    }
}

void ResynthesisOscillator::advanceTrackingTo(int frame) noexcept
{
    if (qualityRaised)
    {
        // A larger partial limit admits more of the current frame's peaks.
        qualityRaised = false;
        if (tables[currentTable].frame >= 0)
        {
            projectTrackingFrame(tables[currentTable].frame);
            currentTable = 1 - currentTable;
            lookaheadValid = false;
        }
    }
    if (frame < 0 || frame == tables[currentTable].frame)
        return;
    if (tables[currentTable].frame >= 0 && lookaheadValid && tables[1 - currentTable].frame == frame)
        currentTable = 1 - currentTable;
    else
    {
        // A jump: nothing to continue, every peak is born afresh or waits as a candidate.
        clearTrackTable(tables[currentTable]);
        projectTrackingFrame(frame);
        currentTable = 1 - currentTable;
    }
    lookaheadValid = false;
}

bool ResynthesisOscillator::lookaheadContinues(int slot, int frame) const noexcept
{
    if (!lookaheadValid || slot < 0 || slot >= maxSlots)
        return false;
    const TrackTable& ahead = tables[1 - currentTable];
    return ahead.frame == frame && ahead.slots[slot].active
           && ahead.slots[slot].serial == tables[currentTable].slots[slot].serial;
}

ResynthesisOscillator::Segment ResynthesisOscillator::prepareSegment() noexcept
{
    Segment segment;
    const int frames = frameCount();
    if (frames < 1)
        return segment;

    const double count = frames;
    int a, b;
    double fraction;
    if (loop)
    {
        double p = std::fmod(position, count);
        if (p < 0.0)
            p += count;
        a = std::min(static_cast<int>(std::floor(p)), frames - 1);
        b = (a + 1) % frames; // the last frame runs into the first
        fraction = p - a;
    }
    else if (position < 0.0)
    {
        a = 0;
        fraction = 0.0;
        b = std::min(1, frames - 1);
    }
    else
    {
        const double p = std::min(position, count - 1.0);
        a = static_cast<int>(std::floor(p));
        fraction = p - a;
        b = std::min(a + 1, frames - 1);
    }
    fraction = std::clamp(fraction, 0.0, 1.0);

    advanceTrackingTo(a);
    if (a == b)
        lookaheadValid = false;
    else if (!(lookaheadValid && tables[1 - currentTable].frame == b))
    {
        projectTrackingFrame(b);
        lookaheadValid = true;
    }
    segment.frameA = a;
    segment.frameB = b;
    segment.fraction = fraction;
    return segment;
}

int ResynthesisOscillator::samplesToNextFade() const noexcept
{
    const TrackTable& current = tables[currentTable];
    const int limit = trackedLimit();
    int shortest = INT_MAX;
    for (int j = 0; j < limit; ++j)
    {
        const int fade = current.slots[current.order[j]].fadeRemaining;
        if (fade > 0 && fade < shortest)
            shortest = fade;
    }
    return shortest;
}

} // namespace tormeldrizzek

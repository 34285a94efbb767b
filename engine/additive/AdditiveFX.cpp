#include "engine/additive/AdditiveFX.h"

#include "engine/primitives/ClampUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tormeldrizzek
{

namespace
{
double clampTo(double v, double lo, double hi) noexcept
{
    return v > hi ? hi : (v > lo ? v : lo);
}
} // namespace

void AdditiveFX::setBase(LinearGlide& base, double value, bool glide) const noexcept
{
    const int samples = glideSamples();
    if (!glide || samples < 1 || value == base.getCurrent())
        base.jumpTo(value);
    else
        base.glideTo(value, samples);
}

int AdditiveFX::glideSamples() const noexcept
{
    return static_cast<int>(std::lround(glideSeconds * sampleRate));
}

AdditiveFX::AdditiveFX() noexcept
{
    applyEnvelopeSettings();
}

void AdditiveFX::applyEnvelopeSettings() noexcept
{
    stretchEnvelope.setAttackTime(static_cast<float>(stretchAttack));
    stretchEnvelope.setDecayTime(static_cast<float>(stretchDecay));
    stretchEnvelope.setSustainLevel(static_cast<float>(stretchSustain));
    stretchEnvelope.setReleaseTime(static_cast<float>(stretchRelease));
    conformEnvelope.setAttackTime(static_cast<float>(conformAttack));
    conformEnvelope.setDecayTime(static_cast<float>(conformDecay));
    conformEnvelope.setSustainLevel(static_cast<float>(conformSustain));
    conformEnvelope.setReleaseTime(static_cast<float>(conformRelease));
}

double AdditiveFX::conformFor(float level) const noexcept
{
    return clampTo(static_cast<double>(level) * conformEnvAmount + conformBase.getCurrent(), 0.0, 1.0);
}

double AdditiveFX::stretchFor(float level) const noexcept
{
    return clampTo(static_cast<double>(level) * stretchEnvAmount + stretchBase.getCurrent(),
                   additiveFxCurve::lowestStretch, additiveFxCurve::highestStretch);
}

void AdditiveFX::recomputeCurrent() noexcept
{
    conform = conformFor(conformEnvelope.getLevel());
    stretch = stretchFor(stretchEnvelope.getLevel());
}

void AdditiveFX::clearMotion() noexcept
{
    motionActive = conformMotionActive = stretchMotionActive = false;
}

void AdditiveFX::prepare(double sampleRate, int maximumBlockSize)
{
    const auto size = static_cast<std::size_t>(std::max(maximumBlockSize, 4096));
    conformMotion.assign(size, 0.0f);
    stretchMotion.assign(size, 0.0f);
    conformMotionHeld = stretchMotionHeld = false;
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    this->sampleRate = rate;
    conformEnvelope.prepare(rate);
    stretchEnvelope.prepare(rate);
    applyEnvelopeSettings();
    settle();
    recomputeCurrent();
    clearMotion();
}

void AdditiveFX::reset() noexcept
{
    conformEnvelope.reset();
    stretchEnvelope.reset();
    settle();
    recomputeCurrent();
    stretchEnd = stretch;
    clearMotion();
}

void AdditiveFX::settle() noexcept
{
    sounding = false;
    stretchBase.finish();
    conformBase.finish();
    offset.finish();
    offsetHz = offset.getCurrent();
    offsetGlideHz = 0.0;
    glideLow = glideHigh = 0;
    ceilingGlides = false;
}

void AdditiveFX::noteOn() noexcept
{
    stretchEnvelope.noteOn();
    conformEnvelope.noteOn();
}

void AdditiveFX::noteOff() noexcept
{
    stretchEnvelope.noteOff();
    conformEnvelope.noteOff();
}

void AdditiveFX::setParameter(int index, float value) noexcept
{
    namespace p = moduleParameter;
    using namespace additiveFxCurve;
    const double v = clampUnit(value);
    switch (index)
    {
        case p::stretch:
            setBase(stretchBase, stretchFromUnit(v), sounding);
            break;
        case p::stretchEnvAmount:
            stretchEnvAmount = 2.0 * v - 1.0;
            break;
        case p::stretchAttack:
            stretchAttack = envelopeSecondsFromUnit(v);
            stretchEnvelope.setAttackTime(static_cast<float>(stretchAttack));
            break;
        case p::stretchDecay:
            stretchDecay = envelopeSecondsFromUnit(v);
            stretchEnvelope.setDecayTime(static_cast<float>(stretchDecay));
            break;
        case p::stretchSustain:
            stretchSustain = v;
            stretchEnvelope.setSustainLevel(static_cast<float>(stretchSustain));
            break;
        case p::stretchRelease:
            stretchRelease = envelopeSecondsFromUnit(v);
            stretchEnvelope.setReleaseTime(static_cast<float>(stretchRelease));
            break;
        case p::conformAmount:
            setBase(conformBase, v, sounding);
            break;
        case p::conformEnvAmount:
            conformEnvAmount = 2.0 * v - 1.0;
            break;
        case p::conformAttack:
            conformAttack = envelopeSecondsFromUnit(v);
            conformEnvelope.setAttackTime(static_cast<float>(conformAttack));
            break;
        case p::conformDecay:
            conformDecay = envelopeSecondsFromUnit(v);
            conformEnvelope.setDecayTime(static_cast<float>(conformDecay));
            break;
        case p::conformSustain:
            conformSustain = v;
            conformEnvelope.setSustainLevel(static_cast<float>(conformSustain));
            break;
        case p::conformRelease:
            conformRelease = envelopeSecondsFromUnit(v);
            conformEnvelope.setReleaseTime(static_cast<float>(conformRelease));
            break;
        case p::conformCeiling:
            setConformCeiling(ceilingFromUnit(v));
            break;
        case p::additiveFxOffset:
            setBase(offset, offsetHzFromUnit(v), sounding);
            if (!sounding)
                offsetHz = offset.getCurrent();
            break;
        default:
            return;
    }
    if (index == p::stretch || index == p::stretchEnvAmount || index == p::conformAmount
        || index == p::conformEnvAmount)
    {
        recomputeCurrent();
        stretchEnd = stretch;
        clearMotion();
    }
}

float AdditiveFX::getParameter(int index) const noexcept
{
    namespace p = moduleParameter;
    using namespace additiveFxCurve;
    auto unit = [](double x) { return static_cast<float>(clampTo(x, 0.0, 1.0)); };
    switch (index)
    {
        case p::stretch:
            return unit(unitFromStretch(stretchBase.getTarget()));
        case p::stretchEnvAmount:
            return unit((stretchEnvAmount + 1.0) / 2.0);
        case p::stretchAttack:
            return static_cast<float>(unitFromEnvelopeSeconds(stretchAttack));
        case p::stretchDecay:
            return static_cast<float>(unitFromEnvelopeSeconds(stretchDecay));
        case p::stretchSustain:
            return static_cast<float>(stretchSustain);
        case p::stretchRelease:
            return static_cast<float>(unitFromEnvelopeSeconds(stretchRelease));
        case p::conformAmount:
            return static_cast<float>(conformBase.getTarget());
        case p::conformEnvAmount:
            return unit((conformEnvAmount + 1.0) / 2.0);
        case p::conformAttack:
            return static_cast<float>(unitFromEnvelopeSeconds(conformAttack));
        case p::conformDecay:
            return static_cast<float>(unitFromEnvelopeSeconds(conformDecay));
        case p::conformSustain:
            return static_cast<float>(conformSustain);
        case p::conformRelease:
            return static_cast<float>(unitFromEnvelopeSeconds(conformRelease));
        case p::conformCeiling:
            return static_cast<float>(unitFromCeiling(conformCeiling));
        case p::additiveFxOffset:
            return unit(unitFromOffsetHz(offset.getTarget()));
        default:
            return 0.0f;
    }
}

void AdditiveFX::setConformCeiling(int ceiling) noexcept
{
    const int previous = conformCeiling;
    conformCeiling = ceiling;
    if (!sounding || ceiling == previous)
        return;
    // The rows between the two ceilings start gliding from the shares they hold; rows that join
    // the gliding range take theirs under the previous ceiling.
    const int low = std::min(previous, ceiling);
    const int high = std::min(std::max(previous, ceiling), ceilingRows);
    if (low >= high)
        return;
    const int newLow = glideLow < glideHigh ? std::min(glideLow, low) : low;
    const int newHigh = glideLow < glideHigh ? std::max(glideHigh, high) : high;
    for (int i = newLow; i < newHigh; ++i)
        if (i < glideLow || i >= glideHigh)
            shareStart[i] = shareEnd[i] = i < previous ? 1.0f : 0.0f;
    glideLow = newLow;
    glideHigh = newHigh;
}

void AdditiveFX::advanceCeilingGlide(int n) noexcept
{
    ceilingGlides = false;
    if (glideLow >= glideHigh)
        return;
    const float step = static_cast<float>((n > 0 ? n : 0) / static_cast<double>(std::max(glideSamples(), 1)));
    int low = glideHigh, high = glideLow;
    for (int i = glideLow; i < glideHigh; ++i)
    {
        shareStart[i] = shareEnd[i];
        const float target = i < conformCeiling ? 1.0f : 0.0f;
        if (shareStart[i] == target)
            continue;
        shareEnd[i] =
            target > shareStart[i] ? std::min(shareStart[i] + step, target) : std::max(shareStart[i] - step, target);
        low = std::min(low, i);
        high = i + 1;
    }
    // Only rows still on their way stay in the range; the others hold their targets.
    glideLow = low < high ? low : 0;
    glideHigh = low < high ? high : 0;
    ceilingGlides = glideLow < glideHigh;
}

double AdditiveFX::ceilingGlideHz(const Row& row, double f0, const double* planes, int planeCount) const noexcept
{
    if (!ceilingGlides || !inCeilingBand(row.index) || !(conform > 0.0))
        return 0.0;
    const double r = stretchedRatio(row, stretch);
    double target = f0;
    if (r == 1.0 || !conformTarget(f0 * r, f0, planes, planeCount, target))
        return 0.0;
    const double f = f0 * r;
    auto at = [&](double share) { return share > 0.0 ? conformedAtShare(row.index, f, target, conform, share) : f; };
    return at(shareEnd[row.index]) - at(shareStart[row.index]);
}

void AdditiveFX::beginRenderBlock(int n) noexcept
{
    sounding = true;
    advanceCeilingGlide(n);
    // The offset has no motion buffer: the series is built with its value at the block's start
    // and the renderer glides each partial to its value at the block's end.
    offsetHz = offset.getCurrent();
    offset.advance(n);
    offsetGlideHz = offset.getCurrent() - offsetHz;

    if (n > 0 && static_cast<std::size_t>(n) <= conformMotion.size())
    {
        recomputeCurrent();
        // The two channels are independent: each is filled on its own.
        conformMotionActive = fillMotion(
            conformEnvelope, conformBase, conformEnvAmount, conformMotion, conformMotionHeld, n,
            [this](float level) { return conformFor(level); }, conform);
        stretchMotionActive = fillMotion(
            stretchEnvelope, stretchBase, stretchEnvAmount, stretchMotion, stretchMotionHeld, n,
            [this](float level) { return stretchFor(level); }, stretch);
        conformEnd = conformFor(conformEnvelope.getLevel());
        stretchEnd = stretchFor(stretchEnvelope.getLevel());
        motionActive = conformMotionActive || stretchMotionActive;
        return;
    }
    conformEnvelope.advance(n);
    stretchEnvelope.advance(n);
    conformBase.advance(n);
    stretchBase.advance(n);
    conform = conformEnd = conformFor(conformEnvelope.getLevel());
    stretch = stretchEnd = stretchFor(stretchEnvelope.getLevel());
    clearMotion();
}

namespace
{
// Steps of an envelope that a piece can follow when the level moves its control by `amount` a
// unit: up to the peak of its attack, and no further than the control moves by `largest`. A
// retrigger fade (1 ms) is taken whole, unless the attack after it moves the control by more
// than `largest` within the n steps. -1: no limit.
double stepsToFollow(const Envelope& envelope, double amount, double largest, int n) noexcept
{
    const double move = largest / std::fabs(amount); // in units of level
    const double level = envelope.getLevel();
    const double rise = envelope.getAttackIncrement();
    double factor = 0.0;
    switch (envelope.getStage())
    {
        case Envelope::Stage::Fade:
        {
            const double fade = std::ceil(level / envelope.getFadeStep());
            return fade < n && (n - fade) * rise > move ? fade : -1.0;
        }
        case Envelope::Stage::Attack:
            return std::min(std::ceil((1.0 - level) / rise), std::floor(move / rise));
        case Envelope::Stage::Decay:
            factor = envelope.getDecayMultiplier();
            break;
        case Envelope::Stage::Release:
            factor = envelope.getReleaseMultiplier();
            break;
        default:
            return -1.0;
    }
    // level x factor^k falls by at most `move` while factor^k >= 1 - move / level.
    if (!(move < level) || !(factor > 0.0 && factor < 1.0))
        return -1.0;
    return std::floor(std::log1p(-move / level) / std::log(factor));
}

// Shortens `limit` to a count of steps from the rule above, read as a whole number of at least 1.
void limitTo(int& limit, double steps) noexcept
{
    if (steps < 0.0 || !(steps < static_cast<double>(limit))) // NaN and no limit leave it
        return;
    limit = steps < 1.0 ? 1 : static_cast<int>(steps);
}
} // namespace

int AdditiveFX::samplesToFollow(int n) const noexcept
{
    int piece = n < 1 ? 1 : n;
    if (stretchEnvAmount != 0.0)
        limitTo(piece, stepsToFollow(stretchEnvelope, stretchEnvAmount, largestStretchPerPiece, piece));
    // Conform moves each partial by a share of the step to its plane, which a line follows over
    // the whole weight: only the peak of its attack, or an attack of a sample, ends a piece.
    if (conformEnvAmount != 0.0)
        limitTo(piece, stepsToFollow(conformEnvelope, conformEnvAmount, 1.0, piece));
    return piece;
}

template <typename ValueOf>
bool AdditiveFX::fillMotion(Envelope& envelope, LinearGlide& base, double amount, std::vector<float>& motion,
                            bool& held, int n, ValueOf valueOf, double current) noexcept
{
    // With no envelope amount and no glide the value holds for the whole block (a finite level
    // times zero adds nothing), so the envelope is stepped as a whole, which is the same as
    // stepping it sample by sample. A buffer that held motion is cleared once.
    if (amount == 0.0 && !base.isGliding() && std::isfinite(envelope.getLevel()))
    {
        envelope.advance(n);
        if (held)
            std::fill(motion.begin(), motion.end(), 0.0f);
        held = false;
        return false;
    }
    bool active = false;
    for (int j = 0; j < n; ++j)
    {
        // The level before this sample's step, so sample 0 has no motion.
        const auto m = static_cast<float>(valueOf(envelope.getLevel()) - current);
        motion[static_cast<std::size_t>(j)] = m;
        active = active || m != 0.0f;
        envelope.getNextLevel();
        base.advance(1);
    }
    held = held || active;
    return active;
}

bool AdditiveFX::planesInOrder(const double* planes, int planeCount) noexcept
{
    if (planes == nullptr)
        return false;
    for (int j = 1; j < planeCount; ++j)
        if (!(planes[j - 1] <= planes[j])) // NaN counts as out of order
            return false;
    return true;
}

bool AdditiveFX::conformTarget(double f, double f0, const double* planes, int planeCount, double& target,
                               PlaneSearch* search, int* pair) noexcept
{
    target = f0;
    if (planes == nullptr || planeCount <= 0 || !(planes[0] > 0.0))
        return true;
    if (!(planes[0] <= f && f <= planes[planeCount - 1]))
        return false;
    // The bisection ends on the pair with planes[hi] >= f and planes[lo] < f (or lo = 0). In rising
    // planes only one pair is so, hence a pair that passes the same test is the pair it finds.
    auto ends = [planes, f](int j) noexcept { return planes[j + 1] >= f && (j == 0 || planes[j] < f); };
    int lo = 0, hi = planeCount - 1;
    const bool ordered = search != nullptr && search->inOrder;
    const int last = ordered ? search->lo : -1;
    const int guess = ordered && pair != nullptr ? *pair : -1;
    if (guess >= 0 && guess + 1 <= hi && ends(guess))
        lo = guess, hi = lo + 1;
    else if (last >= 0 && last + 1 <= hi && ends(last))
        lo = last, hi = lo + 1;
    else if (last >= 0 && last + 2 <= hi && ends(last + 1))
        lo = last + 1, hi = lo + 1;
    else if (last >= 0 && last + 1 < hi && planes[last + 1] < f)
        lo = last + 1; // the bisection's own condition on lo holds there already
    while (hi - lo > 1)
    {
        const int mid = lo + (hi - lo) / 2;
        if (f > planes[mid])
            lo = mid;
        else
            hi = mid;
    }
    if (search != nullptr)
        search->lo = lo;
    if (pair != nullptr)
        *pair = lo;
    // The nearer plane on a log scale; a tie goes to the lower one.
    target = planes[lo] * planes[hi] < f * f ? planes[hi] : planes[lo];
    return true;
}

double AdditiveFX::heldHzOf(const Row& row, double baseHeldHz, double frequencyHz, double f0, const double* planes,
                            int planeCount) const noexcept
{
    const double offsetPart = row.index * offsetHz;
    if (baseHeldHz == 0.0)
        return offsetPart;
    if (stretch == 1.0 && !(conform > 0.0))
        return baseHeldHz + offsetPart;
    // f = f0 x base^s with base = a + held / f0: the share of f that does not scale with f0 is
    // s x held / (base x f0); a conform weight c pulls the row towards a plane that scales
    // whole, leaving (1 - c) of that share.
    const double baseHz = row.base * f0;
    if (!(baseHz != 0.0))
        return offsetPart;
    double share = stretch * baseHeldHz / baseHz;
    const double r = stretchedRatio(row, stretch);
    double target = f0;
    if (conformReaches(row, r, conform) && conformTarget(f0 * r, f0, planes, planeCount, target))
        share *= conform >= 1.0 ? 0.0 : 1.0 - conform;
    return (frequencyHz - offsetPart) * share + offsetPart;
}

AdditiveFX::RowMotion AdditiveFX::processRowMotion(const Row& row, double f0, const double* planes,
                                                   int planeCount) const noexcept
{
    return processRowMotion(row, f0, planes, planeCount, nullptr);
}

} // namespace tormeldrizzek

namespace tormeldrizzek
{

namespace
{
std::uint64_t bitsOf(double x) noexcept
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
} // namespace

AdditiveFX::Targets AdditiveFX::findTargets(int first, const double* r, int n, double f0, const double* planes,
                                            int planeCount, unsigned planesVersion, PlaneSearch* search, double* target,
                                            bool* found, double* pull) noexcept
{
    PlaneMemory& m = planeMemory;
    const bool remembered = first >= 0 && first <= PlaneMemory::capacity - n;
    if (!remembered)
    {
        for (int i = 0; i < n; ++i)
        {
            const double f = f0 * r[i];
            target[i] = f0;
            found[i] = conformTarget(f, f0, planes, planeCount, target[i], search);
            pull[i] = found[i] ? target[i] / f : 1.0;
        }
        return { target, found, pull };
    }
    if (m.stamp == 0 || m.f0 != bitsOf(f0) || m.planes != planes || m.planeCount != planeCount
        || m.version != planesVersion)
    {
        // Other planes or another fundamental: a new stamp voids every entry.
        if (++m.stamp == 0)
        {
            std::memset(m.entryStamp, 0, sizeof m.entryStamp);
            m.stamp = 1;
        }
        m.f0 = bitsOf(f0);
        m.planes = planes;
        m.planeCount = planeCount;
        m.version = planesVersion;
    }
    // The usual block: every row where it was, its entry read where it lies.
    const std::uint32_t stamp = m.stamp;
    std::uint64_t frequencyDifference = 0;
    std::uint32_t stampDifference = 0;
    for (int i = 0; i < n; ++i)
    {
        frequencyDifference |= m.frequency[first + i] ^ bitsOf(f0 * r[i]);
        stampDifference |= m.entryStamp[first + i] ^ stamp;
    }
    const Targets entries{ m.target + first, m.found + first, m.pull + first };
    if (frequencyDifference == 0 && stampDifference == 0)
        return entries;
    // With rising planes, a row still between the planes it lay between the block before has
    // them for its pair (the only pair that passes conformTarget's test): its plane is picked
    // here as conformTarget would pick it, and only the others are searched for.
    const bool ordered = search != nullptr && search->inOrder && planes != nullptr && planeCount > 1 && planes[0] > 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double f = f0 * r[i];
        const int p = first + i;
        if (m.entryStamp[p] == stamp && m.frequency[p] == bitsOf(f))
            continue;
        const int g = m.pair[p];
        if (ordered && g >= 0 && g + 1 < planeCount && planes[g + 1] >= f && (g == 0 ? planes[0] <= f : planes[g] < f))
        {
            const double t = planes[g] * planes[g + 1] < f * f ? planes[g + 1] : planes[g];
            search->lo = g;
            m.entryStamp[p] = stamp;
            m.frequency[p] = bitsOf(f);
            m.target[p] = t;
            m.found[p] = true;
            m.pull[p] = t / f;
            continue;
        }
        double t = f0;
        const bool inside = conformTarget(f, f0, planes, planeCount, t, search, m.pair + p);
        m.entryStamp[p] = stamp;
        m.frequency[p] = bitsOf(f);
        m.target[p] = t;
        m.found[p] = inside;
        m.pull[p] = inside ? t / f : 1.0;
    }
    return entries;
}

AdditiveFX::BatchMotion AdditiveFX::processRowChanges(int first, const int* index, const double* base, int n, double f0,
                                                      const double* planes, int planeCount, unsigned planesVersion,
                                                      PlaneSearch* search, double* frequencyHz, double* perStretch,
                                                      double* perConform) noexcept
{
    const double s = stretch, c = conform, sEnd = stretchEnd, cEnd = conformEnd;
    const bool stretchMoves = motionActive && sEnd != s;
    const bool conformMoves = motionActive && cEnd != c;
    const BatchMotion result{ stretchMoves, conformMoves };
    if (n > maxRowBatch)
        n = maxRowBatch;
    if (n <= 0)
        return result;
    static_assert(maxRowBatch <= SeriesPowers::piece, "a batch's powers are read where the memory keeps them");

    // The stretched ratios (the base ratios themselves without stretch).
    double stretched[maxRowBatch];
    const double* r = s != 1.0 ? stretchSeries.powersIn(first, base, s, stretched, n) : base;

    double offsets[maxRowBatch];
    for (int i = 0; i < n; ++i)
        offsets[i] = index[i] * offsetHz;

    // Whether conform acts on a row at either end of the block, as processRowChange decides it: a
    // row at ratio 1 or past the ceiling never conforms, nor one outside the planes.
    const bool conformAny = c > 0.0 || (conformMoves && cEnd > 0.0);
    const int ceiling = conformCeiling;
    if (!conformAny)
    {
        // finishRow without conform.
        if (s == 1.0 && offsetHz == 0.0)
            for (int i = 0; i < n; ++i)
                frequencyHz[i] = r[i] * f0;
        else
            for (int i = 0; i < n; ++i)
                frequencyHz[i] = f0 * r[i] + offsets[i];
    }
    else
    {
        double targetScratch[maxRowBatch];
        bool foundScratch[maxRowBatch];
        double pullScratch[maxRowBatch];
        const Targets t = findTargets(first, r, n, f0, planes, planeCount, planesVersion, search, targetScratch,
                                      foundScratch, pullScratch);
        bool applies[maxRowBatch];
        double pullBase[maxRowBatch];
        // Rows it does not act on take base 1, whose power is 1 exactly on every path (its
        // logarithm is 0, and the exponential of 0 is 1), so f times it is f itself: the loops
        // below multiply every row by its power without telling the rows apart.
        for (int i = 0; i < n; ++i)
        {
            applies[i] = (r[i] != 1.0) & (index[i] < ceiling) & t.found[i];
            const double pull = t.pull[i];
            pullBase[i] = applies[i] ? pull : 1.0;
        }
        auto partial = [](double weight) noexcept { return weight > 0.0 && !(weight >= 1.0); };
        if (conformMoves && partial(c) && partial(cEnd))
        {
            // The usual moving block, both ends at once: (f pull or f) + offset at each weight.
            // A row it does not act on is f times 1, which is f itself.
            double startScratch[maxRowBatch], endScratch[maxRowBatch];
            const double* pullStart = conformSeries.powersIn(first, pullBase, c, startScratch, n);
            const double* pullEnd = conformSeries.powersIn(first, pullBase, cEnd, endScratch, n);
            for (int i = 0; i < n; ++i)
            {
                const double f = f0 * r[i];
                const double ps = pullStart[i], pe = pullEnd[i];
                const double atStart = f * ps + offsets[i];
                const double atEnd = f * pe + offsets[i];
                frequencyHz[i] = atStart;
                perConform[i] = atEnd - atStart;
            }
        }
        else
        {
            // finishRow at a conform weight: the plane itself at full weight, else the pull's power.
            auto finish = [&](double weight, double* out) noexcept {
                if (s == 1.0 && weight <= 0.0 && offsetHz == 0.0)
                {
                    for (int i = 0; i < n; ++i)
                        out[i] = r[i] * f0;
                    return;
                }
                if (partial(weight))
                {
                    double scratch[maxRowBatch];
                    const double* pull = conformSeries.powersIn(first, pullBase, weight, scratch, n);
                    for (int i = 0; i < n; ++i)
                    {
                        const double f = f0 * r[i];
                        out[i] = f * pull[i] + offsets[i];
                    }
                    return;
                }
                const bool full = weight >= 1.0;
                for (int i = 0; i < n; ++i)
                {
                    const double f = f0 * r[i];
                    out[i] = (full && applies[i] ? t.target[i] : f) + offsets[i];
                }
            };
            finish(c, frequencyHz);
            if (conformMoves)
            {
                finish(cEnd, perConform);
                for (int i = 0; i < n; ++i)
                    perConform[i] -= frequencyHz[i];
            }
        }
    }

    if (!stretchMoves)
        return result;
    double stretchedEnd[maxRowBatch];
    const double* rEnd = sEnd != 1.0 ? stretchSeries.powersIn(first, base, sEnd, stretchedEnd, n) : base;
    if (c > 0.0)
    {
        // Stretch and conform together: each end ratio looks for its own plane. Its plane and
        // pull are what the next block starts from (the stretch moves on from where this block
        // ends), so they go through the same memories: the next block finds its planes found
        // and its pulls' logarithms taken.
        PlaneSearch endSearch;
        if (search != nullptr)
            endSearch.inOrder = search->inOrder;
        double targetScratch[maxRowBatch];
        bool foundScratch[maxRowBatch];
        double pullScratch[maxRowBatch];
        const Targets t =
            findTargets(first, rEnd, n, f0, planes, planeCount, planesVersion, search != nullptr ? &endSearch : nullptr,
                        targetScratch, foundScratch, pullScratch);
        bool applies[maxRowBatch];
        for (int i = 0; i < n; ++i)
            applies[i] = (rEnd[i] != 1.0) & (index[i] < ceiling) & t.found[i];
        if (c >= 1.0)
        {
            for (int i = 0; i < n; ++i)
                perStretch[i] = ((applies[i] ? t.target[i] : f0 * rEnd[i]) + offsets[i]) - frequencyHz[i];
            return result;
        }
        double pullBase[maxRowBatch];
        for (int i = 0; i < n; ++i)
        {
            const double pull = t.pull[i];
            pullBase[i] = applies[i] ? pull : 1.0;
        }
        double scratch[maxRowBatch];
        const double* pull = conformSeries.powersIn(first, pullBase, c, scratch, n);
        for (int i = 0; i < n; ++i)
        {
            const double f = f0 * rEnd[i];
            const double p = pull[i];
            perStretch[i] = (f * p + offsets[i]) - frequencyHz[i];
        }
        return result;
    }
    // Without conform at the block's start, the end of the stretch is the stretched ratio alone.
    if (sEnd == 1.0 && offsetHz == 0.0)
        for (int i = 0; i < n; ++i)
            perStretch[i] = rEnd[i] * f0 - frequencyHz[i];
    else
        for (int i = 0; i < n; ++i)
            perStretch[i] = (f0 * rEnd[i] + offsets[i]) - frequencyHz[i];
    return result;
}

} // namespace tormeldrizzek

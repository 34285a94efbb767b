// The vector forms' exponential of the row powers, written once and compiled once per
// instruction-set level (RowPowersAvx2.cpp, RowPowersAvx512.cpp). An including file gives the
// double vector type and its Lanes: the exact product (twoProduct, with the level's fused
// multiply-subtract) and the fetch of each lane's table pair (lookUp), the two steps whose best
// form differs between levels. Everything here has internal linkage, and no function of another
// header is called, so that no copy compiled for one level can serve callers on another.
//
// The arithmetic is the plain form's, operation for operation and in the same order; the
// library is built without contraction, so every product and sum rounds on its own.
#pragma once

#include "engine/additive/RowPowers.h"

#include <cstdint>

namespace tormeldrizzek
{
namespace
{
template <typename To, typename From>
inline __attribute__((always_inline)) To bitsAs(From v) noexcept
{
    static_assert(sizeof(To) == sizeof(From));
    To r;
    __builtin_memcpy(&r, &v, sizeof r);
    return r;
}

template <typename V>
inline __attribute__((always_inline)) V splat(double x) noexcept
{
    V v;
    for (unsigned k = 0; k < sizeof(V) / sizeof(double); ++k)
        v[k] = x;
    return v;
}

// e^(yh + yl) as mh * scale + ml * scale (ml only where asked for), lane by lane.
template <typename V, typename Lanes>
struct VectorExponential
{
    typedef std::uint64_t VU __attribute__((vector_size(sizeof(V))));

    const RowPowers::Constants& c = RowPowers::constants();
    // Held as vectors: read through c inside a loop that stores doubles, each would be loaded and
    // spread again for every group, since the stores might have changed it.
    const V inv = splat<V>(RowPowers::invStep);
    const V shift = splat<V>(RowPowers::shifter);
    const V step1 = splat<V>(c.step1);
    const V step2 = splat<V>(c.step2);
    const V step3 = splat<V>(c.step3);
    const V half = splat<V>(0.5);
    const V i6 = splat<V>(1.0 / 6.0), i24 = splat<V>(1.0 / 24.0), i120 = splat<V>(1.0 / 120.0),
            i720 = splat<V>(1.0 / 720.0), i5040 = splat<V>(1.0 / 5040.0);

    template <bool WithLow>
    inline __attribute__((always_inline)) void operator()(V yh, V yl, V& mh, V& ml, V& scale) const noexcept
    {
        const V u = yh * inv + shift;
        const V n = u - shift;
        const V m1 = -(n * step1);
        const V as = yh + m1;
        const V abb = as - yh;
        const V ae = (yh - (as - abb)) + (m1 - abb);
        V bh, bl;
        Lanes::twoProduct(n, step2, bh, bl);
        const V mb = -bh;
        const V rs = as + mb;
        const V rbb = rs - as;
        const V re = (as - (rs - rbb)) + (mb - rbb);
        const V rl0 = ((re - bl) + ae) + (yl - n * step3);
        const V rh = rs + rl0;
        const V rl = rl0 - (rh - rs);

        V poly = i720 + rh * i5040;
        poly = i120 + rh * poly;
        poly = i24 + rh * poly;
        poly = i6 + rh * poly;
        poly = half + rh * poly;
        const V q = (rh * rh) * poly;
        const V tail = (q + rl) + rl * rh;

        const VU ub = bitsAs<VU>(u);
        const VU j = ub & 63u;
        scale = bitsAs<V>(((ub - j + static_cast<std::uint64_t>(65472u - 0x4338000000000000u)) >> 6) << 52);
        V th, tl;
        Lanes::lookUp(c, j, th, tl);

        V leadH, leadL;
        Lanes::twoProduct(th, rh, leadH, leadL);
        const V small = ((leadL + th * tail) + tl) + tl * rh;
        const V ss = th + leadH;
        const V sbb = ss - th;
        const V se = (th - (ss - sbb)) + (leadH - sbb);
        const V seSmall = se + small;
        mh = ss + seSmall;
        if constexpr (WithLow)
            ml = seSmall - (mh - ss);
    }

    // The low part of ln base from the library's logarithm l0, by Newton's step through the
    // exponential: with d = base e^-l0 - 1, ln base = l0 + ln(1 + d), and ln(1 + d) = d to far
    // below the pair's precision (|d| is near 2^-52, d^2/2 below 2^-104). bh - 1 is exact.
    inline __attribute__((always_inline)) V logarithmLow(V base, V l0) const noexcept
    {
        V ih, il, scale;
        operator()<true>(-l0, V{}, ih, il, scale);
        ih = ih * scale;
        il = il * scale;
        V bh, bl;
        Lanes::twoProduct(base, ih, bh, bl);
        return (bh - 1.0) + (bl + base * il);
    }
};
} // namespace
} // namespace tormeldrizzek

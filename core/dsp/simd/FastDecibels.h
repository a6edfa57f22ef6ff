#pragma once

// Fast level and gain conversions for the dynamics processors' per-sample loops, on any lane type
// of Lanes.h or LanesAvx2.h: no branches and no library calls, so a loop over a block runs them
// on whole vectors. Both stay within 1e-4 dB of the exact conversions (ko::core::decibels), far
// below anything audible, and every lane type without fused multiply-adds gives the same numbers.
// Templates only: every instantiation is compiled for its own lane type.

#include <limits>

namespace ko::core::simd
{

/** The level floor of the dynamics processors, -120 dB, and the gain at or below which they
    output silence, -100 dB (as in ko::core::decibels). */
constexpr float fastFloorDb = -120.0f;
constexpr float fastSilenceDb = -100.0f;

/** The largest finite float: levels above it (+infinity) carry no level. */
constexpr float largestFiniteLevel = std::numeric_limits<float>::max();

/** A linear level in dB: x > 0 ? max (20 log10 x, -120) : -120, within 1e-4 dB of the exact value
    for every finite x. NaN and +infinity read -120 dB: they carry no level, and the detector states
    they reach are reset before the next block.

    The exponent comes straight from the float's bits; the mantissa, folded into
    [sqrt (0.5), sqrt (2)), goes through ln m = 2 atanh t with t = (m - 1) / (m + 1), a short odd
    series in t.
*/
template <typename L>
typename L::Vec fastLevelToDb (typename L::Vec x) noexcept
{
    using Vec = typename L::Vec;
    constexpr float sqrtTwo = 1.41421356f;
    constexpr float dbPerOctave = 6.02059991f; // 20 log10 (2)
    constexpr float dbPerNeper = 8.68588964f;  // 20 / ln (10)

    const auto bits = L::bitsOf (x);
    const auto exponent =
        L::intAdd (L::intAnd (L::template shiftRight<23> (bits), L::intBroadcast (0xff)), L::intBroadcast (-127));
    const Vec mantissa = L::fromBits (L::intOr (L::intAnd (bits, L::intBroadcast (0x007fffff)),
                                                L::intBroadcast (0x3f800000))); // [1, 2)

    const auto fold = L::greater (mantissa, L::broadcast (sqrtTwo));
    const Vec m = L::mul (mantissa, L::select (fold, L::broadcast (0.5f), L::broadcast (1.0f)));
    const Vec octaves = L::add (L::toFloat (exponent), L::select (fold, L::broadcast (1.0f), L::broadcast (0.0f)));

    const Vec one = L::broadcast (1.0f);
    const Vec t = L::div (L::sub (m, one), L::add (m, one)); // |t| <= 0.1716
    const Vec t2 = L::mul (t, t);
    Vec series = L::broadcast (1.0f / 9.0f);
    series = L::mulAdd (t2, series, L::broadcast (1.0f / 7.0f));
    series = L::mulAdd (t2, series, L::broadcast (1.0f / 5.0f));
    series = L::mulAdd (t2, series, L::broadcast (1.0f / 3.0f));
    series = L::mulAdd (t2, series, one);

    const Vec nepers = L::mul (L::add (t, t), series);
    const Vec db = L::mulAdd (octaves, L::broadcast (dbPerOctave), L::mul (nepers, L::broadcast (dbPerNeper)));

    const Vec floor = L::broadcast (fastFloorDb);
    const Vec finite = L::select (L::greaterEqual (L::broadcast (largestFiniteLevel), x), L::max (db, floor), floor);
    return L::select (L::greater (x, L::broadcast (0.0f)), finite, floor);
}

/** A gain in dB as a linear factor: 10^(dB * 0.05), or 0 at -100 dB and below; within 1e-4 dB of
    std::pow (10.0f, dB * 0.05f) from -100 dB up to +700 dB (NaN gives 0).

    10^y is split into 2^n 2^f with n the nearest integer to y log2 (10) and |f| <= 0.5; 2^n is
    built in the exponent bits and 2^f = e^(f ln 2) is a degree-6 series.
*/
template <typename L>
typename L::Vec fastDbToGain (typename L::Vec gainDb) noexcept
{
    using Vec = typename L::Vec;
    constexpr float log2Of10 = 3.32192809f;
    constexpr float ln2 = 0.693147181f;
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer

    const Vec y = L::mul (gainDb, L::broadcast (0.05f));

    // Clamped to the exponents a float has; min and max also turn NaN into a harmless number (the
    // result is 0 below).
    Vec z = L::mul (y, L::broadcast (log2Of10));
    z = L::min (z, L::broadcast (126.0f));
    z = L::max (z, L::broadcast (-126.0f));

    const Vec shift = L::broadcast (roundingShift);
    const Vec n = L::sub (L::add (z, shift), shift);
    const Vec u = L::mul (L::sub (z, n), L::broadcast (ln2)); // |u| <= 0.3466

    Vec fraction = L::broadcast (1.0f / 720.0f);
    fraction = L::mulAdd (u, fraction, L::broadcast (1.0f / 120.0f));
    fraction = L::mulAdd (u, fraction, L::broadcast (1.0f / 24.0f));
    fraction = L::mulAdd (u, fraction, L::broadcast (1.0f / 6.0f));
    fraction = L::mulAdd (u, fraction, L::broadcast (1.0f / 2.0f));
    fraction = L::mulAdd (u, fraction, L::broadcast (1.0f));
    fraction = L::mulAdd (u, fraction, L::broadcast (1.0f));

    const Vec scale = L::fromBits (L::template shiftLeft<23> (L::intAdd (L::toInt (n), L::intBroadcast (127))));
    const Vec gain = L::mul (fraction, scale);

    return L::select (L::greater (gainDb, L::broadcast (fastSilenceDb)), gain, L::broadcast (0.0f));
}

} // namespace ko::core::simd

#pragma once

#include "core/dsp/Decibels.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace ko::plugins::kocompressor::fastmath
{

/** The level floor of the detector (-120 dB) and the gain at or below which the compressor outputs
    silence (-100 dB): those of ko::core::decibels, which these approximations stand in for. */
using ko::core::decibels::floorDb;
using ko::core::decibels::silenceDb;

namespace detail
{
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOf (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace detail

/** A linear level in dB: x > 0 ? max (20 log10 x, -120) : -120, within 1e-4 dB of the exact
    value for every finite x. NaN and +infinity read -120 dB: they carry no level, and the detector
    states they reach are reset before the next block.

    The exponent comes straight from the float's bits; the mantissa, folded into
    [sqrt (0.5), sqrt (2)), goes through ln m = 2 atanh t with t = (m - 1) / (m + 1), a short odd
    series in t. No branches and no library calls, so loops over whole blocks vectorise.
*/
inline float levelToDb (float x) noexcept
{
    constexpr float sqrtTwo = 1.41421356f;
    constexpr float dbPerOctave = 6.02059991f; // 20 log10 (2)
    constexpr float dbPerNeper = 8.68588964f;  // 20 / ln (10)

    const std::uint32_t bits = detail::bitsOf (x);
    const auto exponent = static_cast<std::int32_t> ((bits >> 23) & 0xffu) - 127;
    const float mantissa = detail::floatOf ((bits & 0x007fffffu) | 0x3f800000u); // [1, 2)

    // Every operation runs unconditionally and the selects only pick constants, so that the
    // compiler can turn them into vector blends.
    const bool fold = mantissa > sqrtTwo;
    const float m = mantissa * (fold ? 0.5f : 1.0f);
    const float octaves = static_cast<float> (exponent + (fold ? 1 : 0));

    const float t = (m - 1.0f) / (m + 1.0f); // |t| <= 0.1716
    const float t2 = t * t;
    const float series = 1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f))));
    const float db = octaves * dbPerOctave + (2.0f * t * series) * dbPerNeper;

    const float floored = db > floorDb ? db : floorDb;
    return x > 0.0f && x <= std::numeric_limits<float>::max() ? floored : floorDb;
}

/** A gain in dB as a linear factor: 10^(dB * 0.05), or 0 at -100 dB and below; within 1e-4 dB of
    std::pow (10.0f, dB * 0.05f) from -100 dB up to +700 dB (NaN gives 0).

    10^y is split into 2^n 2^f with n the nearest integer to y log2 (10) and |f| <= 0.5; 2^n is
    built in the exponent bits and 2^f = e^(f ln 2) is a degree-6 series. Branch-free as well.
*/
inline float dbToGain (float gainDb) noexcept
{
    constexpr float log2Of10 = 3.32192809f;
    constexpr float ln2 = 0.693147181f;
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer

    const float y = gainDb * 0.05f;
    float z = y * log2Of10;
    z = z < 126.0f ? z : 126.0f;
    z = z > -126.0f ? z : -126.0f; // also turns NaN into a harmless number; the result is 0 below

    const float n = (z + roundingShift) - roundingShift;
    const float u = (z - n) * ln2; // |u| <= 0.3466
    const float fraction =
        1.0f + u * (1.0f + u * (1.0f / 2.0f +
                                u * (1.0f / 6.0f + u * (1.0f / 24.0f + u * (1.0f / 120.0f + u * (1.0f / 720.0f))))));
    const float scale = detail::floatOf (static_cast<std::uint32_t> (static_cast<std::int32_t> (n) + 127) << 23);

    const float gain = fraction * scale;
    return gainDb > silenceDb ? gain : 0.0f;
}

} // namespace ko::plugins::kocompressor::fastmath

#pragma once

#include "core/dsp/simd/FastDecibels.h"
#include "core/dsp/simd/Lanes.h"

#include <algorithm>
#include <cmath>

namespace ko::core::decibels
{

/** The level floor of the dynamics processors: silence and anything quieter reads -120 dB. */
constexpr float floorDb = -120.0f;

/** The gain at or below which a processor outputs silence instead of a tiny factor. */
constexpr float silenceDb = -100.0f;

/** A linear level (0 or more) in dB, floored at -120 dB; 0 reads -120 dB. */
inline float fromLevel (float level) noexcept
{
    return level > 0.0f ? std::max (20.0f * std::log10 (level), floorDb) : floorDb;
}

/** A gain in dB as a linear factor: 10^(dB / 20), or 0 at -100 dB and below. */
inline float toGain (float gainDb) noexcept
{
    return gainDb > silenceDb ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
}

/** fromLevel within 1e-4 dB, without a logarithm: for loops that convert a level every sample. */
inline float fastFromLevel (float level) noexcept
{
    return simd::fastLevelToDb<simd::ScalarLanes> (level);
}

/** toGain within 1e-4 dB, without a power: for loops that convert a gain every sample. */
inline float fastToGain (float gainDb) noexcept
{
    return simd::fastDbToGain<simd::ScalarLanes> (gainDb);
}

} // namespace ko::core::decibels

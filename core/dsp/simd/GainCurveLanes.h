#pragma once

// GainComputer's soft-knee curve in every lane of a lane type (Lanes.h, LanesAvx2.h).

namespace ko::core::simd
{

/** GainComputer::gainDb for a soft knee (kneeDb > 0), operation for operation and select for
    select, so that every lane type gives its numbers. */
template <typename L>
typename L::Vec softKneeGainDb (typename L::Vec levelDb, float thresholdDb, float ratio, float kneeDb) noexcept
{
    using Vec = typename L::Vec;
    const Vec slope = L::broadcast (1.0f / ratio - 1.0f);
    const Vec over = L::sub (levelDb, L::broadcast (thresholdDb));
    const Vec aboveKnee = L::mul (slope, over);

    const Vec twiceOver = L::mul (L::broadcast (2.0f), over);
    const Vec intoKnee = L::add (over, L::broadcast (kneeDb / 2.0f));
    const Vec insideKnee = L::div (L::mul (slope, L::mul (intoKnee, intoKnee)), L::broadcast (2.0f * kneeDb));
    const Vec compressed = L::select (L::less (twiceOver, L::broadcast (kneeDb)), insideKnee, aboveKnee);

    return L::select (L::greaterEqual (L::broadcast (-kneeDb), twiceOver), L::broadcast (0.0f), compressed);
}

} // namespace ko::core::simd

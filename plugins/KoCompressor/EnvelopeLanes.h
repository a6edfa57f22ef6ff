#pragma once

// The per-sample arithmetic of the compressor's gain loop, written once over a lane type
// (core/dsp/simd/Lanes.h), so that every version rounds as the plain one does.

#include "Envelopes.h"
#include "StaticCurve.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/simd/FastDecibels.h"
#include "core/dsp/simd/GainCurveLanes.h"
#include "core/dsp/simd/Lanes.h"

namespace ko::plugins::kocompressor
{

/** The static curve's gain in dB for a detector peak: the fast level conversion, then the soft knee
    (GainComputer::gainDb's operations for the compressor's fixed knee). */
template <typename L>
typename L::Vec staticGainDb (typename L::Vec peak, const ko::core::GainComputer& curve) noexcept
{
    using namespace ko::core::simd;
    return softKneeGainDb<L> (fastLevelToDb<L> (peak), curve.thresholdDb, curve.ratio, kneeDb);
}

/** The crest factor's blend of the fast release into the slow one: (1 - w) slow + w fast, with
    w = clamp ((peak / max (rms, 1e-6) - 1.5) / 3, 0, 1) and rms the square root of the mean square
    (0 where that is negative). The operations and their order are those of std::max, std::clamp
    and the plain expressions, NaN included, so every lane type gives the same numbers. */
template <typename L>
typename L::Vec releaseBlend (typename L::Vec peak, typename L::Vec meanSquare, typename L::Vec fast,
                              typename L::Vec slow) noexcept
{
    using Vec = typename L::Vec;
    const Vec zero = L::broadcast (0.0f), one = L::broadcast (1.0f);
    const Vec rms = L::sqrt (L::max (zero, meanSquare));
    const Vec crest = L::div (peak, L::max (L::broadcast (1.0e-6f), rms));
    const Vec scaled = L::div (L::sub (crest, L::broadcast (1.5f)), L::broadcast (3.0f));
    const Vec weight = L::min (one, L::max (zero, scaled));
    return L::add (L::mul (L::sub (one, weight), slow), L::mul (weight, fast));
}

/** A one-pole smoother's step with a known coefficient: coef state + (1 - coef) target, hold being
    1 - coef. Algebraically Ballistics' step, target + coef (state - target), and within a rounding
    of it; written so that the recursion waits on one multiply and one add, the target's share
    being formed beside it. The lane type must not fuse multiply-adds: the recursions run for
    seconds and would add up different roundings. */
template <typename L>
typename L::Vec smootherStep (typename L::Vec state, typename L::Vec target, typename L::Vec coef,
                              typename L::Vec hold) noexcept
{
    static_assert (!L::fusedMultiplyAdd, "every version must round as the plain one does");
    return L::add (L::mul (coef, state), L::mul (hold, target));
}

/** smootherStep toward target, attacking where the target lies above the state: the attack
    coefficient (holdAttack = 1 - attackCoef) there, the release one elsewhere. Both candidates are
    formed and one is picked, so that neither a branch nor the choice sits on the recursion, which
    waits on a multiply, an add and the pick. Run a smoother that attacks while falling negated:
    negation is exact and turns its rule into this one. */
template <typename L>
typename L::Vec envelopeStep (typename L::Vec state, typename L::Vec target, typename L::Vec attackCoef,
                              typename L::Vec releaseCoef, typename L::Vec holdAttack,
                              typename L::Vec holdRelease) noexcept
{
    const auto attacked = smootherStep<L> (state, target, attackCoef, holdAttack);
    const auto released = smootherStep<L> (state, target, releaseCoef, holdRelease);
    return L::select (L::greater (target, state), attacked, released);
}

/** The recursions' targets as rows of four (peak, mean square, static gain, static gain), for as
    many whole vectors of L::width samples as n holds; returns how many samples that is (the caller
    takes the rest on a narrower lane type). writeRows (rows, i, peak, meanSquare, gainDb) stores
    L::width samples' rows from sample i. A vector whose peaks all lie below the curve's knee gets
    0 dB without the curve: the curve would give exactly that. */
template <typename L, typename WriteRows>
int targetRowsWith (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, float* rows, int n,
                    WriteRows writeRows) noexcept
{
    using Vec = typename L::Vec;
    const int whole = n - n % L::width;

    for (int i = 0; i < whole; i += L::width)
    {
        const Vec left = L::load (detectorLeft + i);
        const Vec right = L::load (detectorRight + i);

        // std::max (|left|, |right|): max returns its second operand where either is NaN.
        const Vec peak = L::max (L::abs (right), L::abs (left));
        const Vec meanSquare = L::mul (L::add (L::mul (left, left), L::mul (right, right)), L::broadcast (0.5f));
        const Vec gainDb =
            L::largest (peak) < curve.levelBelowKnee ? L::broadcast (0.0f) : staticGainDb<L> (peak, curve.curve);
        writeRows (rows, i, peak, meanSquare, gainDb);
    }

    return whole;
}

/** Rows of recursion states, four values a sample (peak, mean square, fast, slow), read as one
    vector per recursion over the lane type's width of samples. */
template <typename L>
struct RowColumns
{
    typename L::Vec peak, meanSquare, fast, slow;
};

/** The release blend and the gain conversion of rows, for as many whole vectors of L::width samples
    as n holds; returns how many samples that is. readColumns (rows, i) gives the columns of L::width
    samples from sample i. */
template <typename L, typename ReadColumns>
int finishRowsWith (const float* rows, float* gainDb, float* gain, int n, ReadColumns readColumns) noexcept
{
    const int whole = n - n % L::width;

    for (int i = 0; i < whole; i += L::width)
    {
        const RowColumns<L> c = readColumns (rows, i);
        const auto blended = releaseBlend<L> (c.peak, c.meanSquare, c.fast, c.slow);
        L::store (gainDb + i, blended);
        L::store (gain + i, ko::core::simd::fastDbToGain<L> (blended));
    }

    return whole;
}

} // namespace ko::plugins::kocompressor

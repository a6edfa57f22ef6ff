#pragma once

// The four recursions of EnvelopeSet in one four-lane vector, written once over a lane type.

#include "Envelopes.h"
#include "core/dsp/simd/BlockLoops.h"
#include "core/dsp/simd/OnePoleLanes.h"

namespace ko::plugins::kocompressor
{

/** EnvelopeSet's loop on a four-lane type L (onePoleStep). The gain envelopes run negated, state
    and target, which turns their direction rule into the detectors', so that one comparison picks
    every lane's coefficient; negation is exact, so the states are the same numbers. */
template <typename L>
void stepEnvelopeLanes (const float* peakIn, const float* meanSquareIn, const float* targetDb,
                        const EnvelopeScratch& out, int n, EnvelopeSet& set) noexcept
{
    using Vec = typename L::Vec;
    const Vec flip = L::set (1.0f, 1.0f, -1.0f, -1.0f);
    const Vec attackCoef = L::load (set.attackCoef);
    const Vec releaseCoef = L::load (set.releaseCoef);
    Vec state = L::mul (L::load (set.state), flip);

    for (int i = 0; i < n; ++i)
    {
        const float gain = -targetDb[i];
        state = ko::core::simd::onePoleStep<L> (state, L::set (peakIn[i], meanSquareIn[i], gain, gain), attackCoef,
                                                releaseCoef);
        const Vec natural = L::mul (state, flip);
        L::template storeLane<0> (out.peak + i, natural);
        L::template storeLane<1> (out.meanSquare + i, natural);
        L::template storeLane<2> (out.fast + i, natural);
        L::template storeLane<3> (out.slow + i, natural);
    }

    L::store (set.state, L::mul (state, flip));
}

/** The crest factor's blend of the fast release into the slow one, on a lane type L of any width:
    gainDb[i] = (1 - w) slow[i] + w fast[i]. The operations and their order are those of
    std::max, std::clamp and the plain expressions, NaN included, so every lane type gives the same
    numbers. */
template <typename L>
void blendReleases (const EnvelopeScratch& in, float* gainDb, int n) noexcept
{
    using namespace ko::core::simd;
    using Vec = typename L::Vec;
    const Vec zero = L::broadcast (0.0f), one = L::broadcast (1.0f);

    forEachVector<L> (n,
                      [&] (int i, int count)
                      {
                          const Vec rms = L::sqrt (L::max (zero, loadPart<L> (in.meanSquare + i, count)));
                          const Vec crest =
                              L::div (loadPart<L> (in.peak + i, count), L::max (L::broadcast (1.0e-6f), rms));
                          const Vec scaled = L::div (L::sub (crest, L::broadcast (1.5f)), L::broadcast (3.0f));
                          const Vec weight = L::min (one, L::max (zero, scaled));
                          const Vec slow = L::mul (L::sub (one, weight), loadPart<L> (in.slow + i, count));
                          const Vec fast = L::mul (weight, loadPart<L> (in.fast + i, count));
                          storePart<L> (gainDb + i, L::add (slow, fast), count);
                      });
}

} // namespace ko::plugins::kocompressor

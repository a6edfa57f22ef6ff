#pragma once

// The de-esser's per-sample work (DeEssKernels), written once over lane types and a band split.
//
// Three recursions set the pace: the band split's filters, the detector's mean square and the gain
// envelope. The first two run in one loop; the gain envelope needs the curve's targets, which come
// from a vector pass over a whole stretch of detector levels. So the block goes in stretches, and
// the loop that splits one stretch also steps the gain envelope over the stretch before it: all
// three recursions then wait on their own previous steps side by side. Only the order of
// independent work changes, never a result.

#include "DeEssKernels.h"
#include "core/dsp/simd/BlockLoops.h"
#include "core/dsp/simd/FastDecibels.h"
#include "core/dsp/simd/FilterStepLanes.h"
#include "core/dsp/simd/GainCurveLanes.h"
#include "core/dsp/simd/OnePoleLanes.h"

namespace ko::plugins::kodeesser
{

/** How many samples a stretch holds. */
constexpr int stretchLength = 32;

/** The detector: Ballistics' step on the high band's mean square, one value in lane 0 of R, its
    state after each sample written out. */
template <typename R>
class MeanSquareDetector
{
public:
    MeanSquareDetector (const Smoother& smoother, float* states) noexcept
        : attack (R::broadcast (smoother.attackCoef))
        , release (R::broadcast (smoother.releaseCoef))
        , state (R::broadcast (smoother.state))
        , out (states)
    {
    }

    void step (int i, float highLeft, float highRight) noexcept
    {
        const float target = (highLeft * highLeft + highRight * highRight) * 0.5f; // LevelDetector::meanSquareOf
        state = ko::core::simd::onePoleStepPickingFirst<R> (state, R::broadcast (target), attack, release);
        R::storeFirst (out + i, state);
    }

    float value() const noexcept { return R::first (state); }

private:
    const typename R::Vec attack, release;
    typename R::Vec state;
    float* out;
};

namespace
{
/** For a split alone. A class of its own in every file that includes this header: a file built for
    AVX2 must not share its functions (see core/dsp/simd/LanesAvx2.h). */
struct NoDetector
{
    void step (int, float, float) noexcept {}
};
} // namespace

/** The gain envelope (attack while the target is below the gain), one value in lane 0 of R. */
template <typename R>
class GainEnvelope
{
public:
    explicit GainEnvelope (const Smoother& smoother) noexcept
        : attack (R::broadcast (smoother.attackCoef))
        , release (R::broadcast (smoother.releaseCoef))
        , gain (R::broadcast (smoother.state))
    {
    }

    /** gains[i] holds the target and receives the new gain. */
    void step (float* gains, int i) noexcept
    {
        gain = ko::core::simd::onePoleStepPickingFirst<R, true> (gain, R::loadFirst (gains + i), attack, release);
        lowest = R::min (gain, lowest);
        R::storeFirst (gains + i, gain);
    }

    float value() const noexcept { return R::first (gain); }
    float lowestGain() const noexcept { return R::first (lowest); }

private:
    const typename R::Vec attack, release;
    typename R::Vec gain;
    typename R::Vec lowest = R::broadcast (0.0f);
};

/** The curve's target for each of count samples from start, into the gains: max (-range,
    curve (RMS level in dB)). A stretch wholly below the knee takes the target of silence without a
    curve: its levels keep a margin far above the conversion's error below the knee's edge. */
template <typename V>
void targetsOf (const DeEssBlock& b, int start, int count) noexcept
{
    using namespace ko::core::simd;
    using Vec = typename V::Vec;
    const Vec zero = V::broadcast (0.0f), lowest = V::broadcast (-b.rangeDb);
    const float* meanSquare = b.meanSquare + start;
    float* target = b.gains + start;

    // NaN is passed over, as the curve reads it as silence too.
    Vec largest = zero;
    forEachVector<V> (count, [&] (int i, int n) { largest = V::max (loadPart<V> (meanSquare + i, n), largest); });

    if (V::largest (V::sqrt (largest)) < b.quietLevel)
    {
        const float silent = -b.rangeDb > 0.0f ? -b.rangeDb : 0.0f;

        for (int i = 0; i < count; ++i)
            target[i] = silent;

        return;
    }

    forEachVector<V> (count,
                      [&] (int i, int n)
                      {
                          const Vec level = V::sqrt (V::max (zero, loadPart<V> (meanSquare + i, n)));
                          const Vec curve =
                              softKneeGainDb<V> (fastLevelToDb<V> (level), b.thresholdDb, curveRatio, curveKneeDb);
                          storePart<V> (target + i, V::max (curve, lowest), n);
                      });
}

/** Output of count samples from start: gain * high + weight * low per channel, the gains in dB
    turned into factors first. */
template <typename V>
void outputsOf (const DeEssBlock& b, int start, int count) noexcept
{
    using namespace ko::core::simd;
    using Vec = typename V::Vec;

    forEachVector<V> (count,
                      [&] (int i, int n)
                      {
                          const int at = start + i;
                          const Vec gain = fastDbToGain<V> (loadPart<V> (b.gains + at, n));
                          const Vec weight = loadPart<V> (b.lowWeights + at, n);
                          const Vec high = V::mul (gain, loadPart<V> (b.bands.highLeft + at, n));
                          storePart<V> (b.outLeft + at,
                                        V::add (high, V::mul (weight, loadPart<V> (b.bands.lowLeft + at, n))), n);

                          if (b.outRight != nullptr)
                          {
                              const Vec highRight = V::mul (gain, loadPart<V> (b.bands.highRight + at, n));
                              const Vec lowRight = V::mul (weight, loadPart<V> (b.bands.lowRight + at, n));
                              storePart<V> (b.outRight + at, V::add (highRight, lowRight), n);
                          }
                      });
}

/** DeEssKernels::deEss with a split type, R for the recursions and V for the vector passes. */
template <typename Split, typename R, typename V>
float deEssOn (DeEssBlock& b) noexcept
{
    const int n = b.numSamples;
    Split split (b.bank, b.left, b.right, n);
    MeanSquareDetector<R> detector (b.detector, b.meanSquare);
    GainEnvelope<R> envelope (b.envelope);

    split.fill();
    int splitDone = 0, envelopeDone = 0;

    while (splitDone < n)
    {
        const int count = n - splitDone < stretchLength ? n - splitDone : stretchLength;
        const int alongside = splitDone - envelopeDone < count ? splitDone - envelopeDone : count;

        for (int j = 0; j < alongside; ++j)
        {
            split.output (splitDone + j, b.bands, detector);
            envelope.step (b.gains, envelopeDone + j);
        }

        for (int j = alongside; j < count; ++j)
            split.output (splitDone + j, b.bands, detector);

        targetsOf<V> (b, splitDone, count);
        outputsOf<V> (b, envelopeDone, alongside);
        splitDone += count;
        envelopeDone += alongside;
    }

    for (int j = envelopeDone; j < n; ++j)
        envelope.step (b.gains, j);

    outputsOf<V> (b, envelopeDone, n - envelopeDone);

    split.finish();
    b.detector.state = detector.value();
    b.envelope.state = envelope.value();
    return envelope.lowestGain();
}

/** DeEssKernels::split with a split type. */
template <typename Split>
void splitOn (ko::core::simd::FilterBank& bank, const float* left, const float* right, const SplitBands& bands,
              int numSamples) noexcept
{
    Split split (bank, left, right, numSamples);
    NoDetector none;
    split.fill();

    for (int i = 0; i < numSamples; ++i)
        split.output (i, bands, none);

    split.finish();
}

} // namespace ko::plugins::kodeesser

#pragma once

#include "core/dsp/simd/FilterBank.h"

namespace ko::plugins::kodeesser
{

/** The de-esser's fixed curve: ratio 10 and a 2 dB soft knee. */
constexpr float curveRatio = 10.0f;
constexpr float curveKneeDb = 2.0f;

/** Where the band split writes the two bands of each sample, one array per band and channel. */
struct SplitBands
{
    float* lowLeft;
    float* lowRight;
    float* highLeft;
    float* highRight;
};

/** A one-pole smoother carried through a kernel: Ballistics' state and coefficients. */
struct Smoother
{
    float state;
    float attackCoef;
    float releaseCoef;
};

/** One block of the de-esser's per-sample work: what it reads, where it works and what it gives. */
struct DeEssBlock
{
    /** The splitter's filters as lanes: lowPass1, highPass1, lowPass2 and highPass2 (filters 0 to
        3); loaded before the kernel and stored back after it. */
    ko::core::simd::FilterBank bank;

    /** The block; right is left itself for a mono block. */
    const float* left;
    const float* right;

    /** Where the output goes (the block itself may be given); outRight is null for a mono block. */
    float* outLeft;
    float* outRight;

    int numSamples;

    /** Work space of numSamples values each: the bands, the detector's mean square and the gains. */
    SplitBands bands;
    float* meanSquare;
    float* gains;

    /** The low band's weight at each sample (1 - the listen fade). */
    const float* lowWeights;

    /** The detector's mean square of the high band (attack while it rises) and the gain envelope
        in dB (attack while the gain falls). */
    Smoother detector;
    Smoother envelope;

    /** The curve's threshold, and the range that limits the reduction, in dB. */
    float thresholdDb;
    float rangeDb;

    /** RMS levels below this lie below the knee: a stretch that stays below asks for no curve. */
    float quietLevel;
};

/** The de-esser's per-sample work, in the version of one level (SimdLevel.h). */
struct DeEssKernels
{
    /** For each sample: split into two bands (StateVariableFilter's own step, as the filters give
        it), step the detector on the high band's mean square (highL^2 + highR^2) / 2, take the
        curve's target max (-range, curve (RMS level in dB)), step the gain envelope toward it, and
        write gain * high + weight * low. Returns the lowest gain in dB, 0 or below. The smoothers
        take Ballistics' step, rounding once per step in the AVX2 version; the levels go through the
        fast conversions. */
    float (*deEss) (DeEssBlock& block) noexcept;

    /** The band split alone, into bands, with the bank's filters (right is left for mono). */
    void (*split) (ko::core::simd::FilterBank& bank, const float* left, const float* right, const SplitBands& bands,
                   int numSamples) noexcept;
};

/** The kernels of the active level. */
const DeEssKernels& deEssKernels() noexcept;

namespace avx2
{
/** The AVX2 kernels (DeEssKernelsAvx2.cpp). */
extern const DeEssKernels deEssKernels;
} // namespace avx2

} // namespace ko::plugins::kodeesser

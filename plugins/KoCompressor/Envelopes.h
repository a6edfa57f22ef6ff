#pragma once

#include "core/dsp/GainComputer.h"

namespace ko::plugins::kocompressor
{

/** The compressor's four recursions side by side, in this order: the peak detector, the RMS
    detector's mean square, the fast and the slow gain envelope. The detectors attack while their
    input rises, the gain envelopes while the gain falls (the reduction deepens). */
struct EnvelopeSet
{
    float state[4];
    float attackCoef[4];
    float releaseCoef[4];
};

/** The static curve of one block, and the detector level below which it gives 0 dB for sure. */
struct BlockCurve
{
    ko::core::GainComputer curve;
    float levelBelowKnee;
};

/** The compressor's gain from its detector's input, for n samples of detectorLeft and detectorRight:

    - the static gain: the curve at the level of the stereo peak (LevelDetector::peakOf) in dB,
      through the fast conversion (0 dB straight away for peaks below levelBelowKnee);
    - the four recursions: the detectors toward the peak and the mean square (meanSquareOf), both
      gain envelopes toward the static gain, each step Ballistics' in the form
      coef state + (1 - coef) target (envelopeStep), which keeps the recursion short;
      rows[4 i + k] holds recursion k after sample i;
    - gainDb[i], the release blend (1 - w) slow + w fast, with the crest weight
      w = clamp ((peak / max (rms, 1e-6) - 1.5) / 3, 0, 1);
    - gain[i], gainDb[i] as a linear factor (fastDbToGain).

    rows has room for 4 n values. The set keeps the last states. Every version gives the same
    numbers. */
using GainLoop = void (*) (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve,
                           EnvelopeSet& set, float* rows, float* gainDb, float* gain, int n) noexcept;

/** The loop at the active level (SimdLevel.h). */
GainLoop gainLoop() noexcept;

namespace avx2
{
/** The recursions' targets as rows, eight samples at a time, for as many whole eights as n holds;
    returns how many samples that is (EnvelopesAvx2.cpp). */
int targetRows (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, float* rows,
                int n) noexcept;

/** The release blend and the gain conversion of rows, eight samples at a time, for as many whole
    eights as n holds; returns how many samples that is (EnvelopesAvx2.cpp). */
int finishRows (const float* rows, float* gainDb, float* gain, int n) noexcept;
} // namespace avx2

} // namespace ko::plugins::kocompressor

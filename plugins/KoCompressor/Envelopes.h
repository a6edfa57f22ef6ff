#pragma once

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

/** Room for the four states after each sample, one array each of at least n values. */
struct EnvelopeScratch
{
    float* peak;
    float* meanSquare;
    float* fast;
    float* slow;
};

/** Steps the four recursions over n samples, the detectors toward peakIn[i] and meanSquareIn[i],
    both gain envelopes toward the static gain gainDb[i]; each step is Ballistics' own and rounds
    exactly as it does in every version (fused multiply-adds would round differently, and over the
    slowest releases those differences add up to more than -120 dB). Then replaces each gainDb[i] by
    the release blend: (1 - w) slow + w fast, with the crest weight
    w = clamp ((peak / max (rms, 1e-6) - 1.5) / 3, 0, 1). The set keeps the last states. */
using EnvelopeLoop = void (*) (const float* peakIn, const float* meanSquareIn, float* gainDb,
                               const EnvelopeScratch& scratch, int n, EnvelopeSet& set) noexcept;

/** The loop at the active level (SimdLevel.h). */
EnvelopeLoop envelopeLoop() noexcept;

namespace avx2
{
/** The release blend in eight lanes (EnvelopesAvx2.cpp); the AVX2 version's recursions are the SSE
    ones, whose SSE4.1 blend takes one micro-operation to AVX's three. */
void blendReleases (const EnvelopeScratch& in, float* gainDb, int n) noexcept;
} // namespace avx2

} // namespace ko::plugins::kocompressor

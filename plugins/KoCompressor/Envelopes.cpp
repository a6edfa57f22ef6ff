#include "Envelopes.h"

#include "EnvelopeLanes.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/SimdLevel.h"

namespace ko::plugins::kocompressor
{
namespace
{
using ko::core::simd::ScalarLanes;

/** The reference steps: four recursions one value at a time, each with its own direction rule,
    each row of targets replaced by the states after its sample. */
void stepRowsPlain (EnvelopeSet& set, float* rows, int n) noexcept
{
    float state[4] = { set.state[0], set.state[1], set.state[2], set.state[3] };

    for (int i = 0; i < n; ++i)
    {
        float* row = rows + 4 * i;

        for (int lane = 0; lane < 4; ++lane)
        {
            // The gain envelopes (lanes 2 and 3) attack while the gain falls.
            const float target = row[lane];
            const bool attack = lane >= 2 ? target < state[lane] : target > state[lane];
            const float coef = attack ? set.attackCoef[lane] : set.releaseCoef[lane];
            state[lane] = smootherStep<ScalarLanes> (state[lane], target, coef, 1.0f - coef);
            row[lane] = state[lane];
        }
    }

    for (int lane = 0; lane < 4; ++lane)
        set.state[lane] = state[lane];
}

/** targetRowsWith for every sample, one at a time: the plain version, and the tail of the others. */
void targetRowsPlain (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, float* rows,
                      int n) noexcept
{
    targetRowsWith<ScalarLanes> (detectorLeft, detectorRight, curve, rows, n,
                                 [] (float* r, int i, float peak, float meanSquare, float targetDb)
                                 {
                                     float* row = r + 4 * i;
                                     row[0] = peak;
                                     row[1] = meanSquare;
                                     row[2] = targetDb;
                                     row[3] = targetDb;
                                 });
}

/** finishRowsWith for every sample, one at a time: the plain version, and the tail of the others. */
void finishRowsPlain (const float* rows, float* gainDb, float* gain, int n) noexcept
{
    finishRowsWith<ScalarLanes> (rows, gainDb, gain, n,
                                 [] (const float* r, int i) -> RowColumns<ScalarLanes> {
                                     return { r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3] };
                                 });
}

void gainLoopPlain (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, EnvelopeSet& set,
                    float* rows, float* gainDb, float* gain, int n) noexcept
{
    targetRowsPlain (detectorLeft, detectorRight, curve, rows, n);
    stepRowsPlain (set, rows, n);
    finishRowsPlain (rows, gainDb, gain, n);
}

#if KO_SIMD_X86
using ko::core::simd::SseLanes;

/** The steps four recursions at a time, in one vector.

    The recursions bind the whole loop: each step waits on the one before. So the step does nothing
    but the step: the targets come ready in rows, the states go back as rows, and everything else
    runs in passes of its own over whole vectors of samples.

    The gain envelopes run negated, state and target, which turns their direction rule into the
    detectors', so that one comparison picks every lane's coefficient; negation is exact, so the
    states are the same numbers. The AVX2 level runs this loop as well: its blend instruction takes
    three micro-operations where SSE4.1's takes one, and on the recursion that latency decides. */
void stepRowsSse (EnvelopeSet& set, float* rows, int n) noexcept
{
    using L = SseLanes;
    const __m128 gainLaneSigns = _mm_setr_ps (0.0f, 0.0f, -0.0f, -0.0f);
    const __m128 attackCoef = L::load (set.attackCoef);
    const __m128 releaseCoef = L::load (set.releaseCoef);
    const __m128 holdAttack = L::sub (L::broadcast (1.0f), attackCoef);
    const __m128 holdRelease = L::sub (L::broadcast (1.0f), releaseCoef);
    __m128 state = _mm_xor_ps (L::load (set.state), gainLaneSigns);

    for (int i = 0; i < n; ++i)
    {
        float* row = rows + 4 * i;
        const __m128 target = _mm_xor_ps (L::load (row), gainLaneSigns);
        state = envelopeStep<L> (state, target, attackCoef, releaseCoef, holdAttack, holdRelease);
        L::store (row, _mm_xor_ps (state, gainLaneSigns));
    }

    L::store (set.state, _mm_xor_ps (state, gainLaneSigns));
}

/** Four samples' targets as four rows. */
void writeRowsSse (float* rows, int i, __m128 peak, __m128 meanSquare, __m128 gainDb) noexcept
{
    const __m128 levels01 = _mm_unpacklo_ps (peak, meanSquare);
    const __m128 levels23 = _mm_unpackhi_ps (peak, meanSquare);
    const __m128 gains01 = _mm_unpacklo_ps (gainDb, gainDb);
    const __m128 gains23 = _mm_unpackhi_ps (gainDb, gainDb);
    float* row = rows + 4 * i;
    _mm_storeu_ps (row, _mm_movelh_ps (levels01, gains01));
    _mm_storeu_ps (row + 4, _mm_movehl_ps (gains01, levels01));
    _mm_storeu_ps (row + 8, _mm_movelh_ps (levels23, gains23));
    _mm_storeu_ps (row + 12, _mm_movehl_ps (gains23, levels23));
}

/** Four samples' rows turned into one vector per recursion. */
RowColumns<SseLanes> readColumnsSse (const float* rows, int i) noexcept
{
    __m128 a = _mm_loadu_ps (rows + 4 * i), b = _mm_loadu_ps (rows + 4 * i + 4);
    __m128 c = _mm_loadu_ps (rows + 4 * i + 8), d = _mm_loadu_ps (rows + 4 * i + 12);
    _MM_TRANSPOSE4_PS (a, b, c, d);
    return { a, b, c, d };
}

/** The loop with its vector passes from targetRows and finishRows, each leaving a short tail to the
    plain one. */
template <typename TargetRows, typename FinishRows>
void gainLoopWith (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, EnvelopeSet& set,
                   float* rows, float* gainDb, float* gain, int n, TargetRows targetRows,
                   FinishRows finishRows) noexcept
{
    const int targeted = targetRows (detectorLeft, detectorRight, curve, rows, n);
    targetRowsPlain (detectorLeft + targeted, detectorRight + targeted, curve, rows + 4 * targeted, n - targeted);
    stepRowsSse (set, rows, n);
    const int finished = finishRows (rows, gainDb, gain, n);
    finishRowsPlain (rows + 4 * finished, gainDb + finished, gain + finished, n - finished);
}

void gainLoopSse (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, EnvelopeSet& set,
                  float* rows, float* gainDb, float* gain, int n) noexcept
{
    gainLoopWith (
        detectorLeft, detectorRight, curve, set, rows, gainDb, gain, n,
        [] (const float* l, const float* r, const BlockCurve& c, float* out, int count)
        { return targetRowsWith<SseLanes> (l, r, c, out, count, writeRowsSse); },
        [] (const float* in, float* db, float* g, int count)
        { return finishRowsWith<SseLanes> (in, db, g, count, readColumnsSse); });
}

void gainLoopAvx2 (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, EnvelopeSet& set,
                   float* rows, float* gainDb, float* gain, int n) noexcept
{
    gainLoopWith (detectorLeft, detectorRight, curve, set, rows, gainDb, gain, n, avx2::targetRows, avx2::finishRows);
}
#endif
} // namespace

GainLoop gainLoop() noexcept
{
    using namespace ko::core::simd;

    switch (activeLevel())
    {
#if KO_SIMD_X86
        case Level::avx2:
            return gainLoopAvx2;
        case Level::sse:
            return gainLoopSse;
#endif
        default:
            return gainLoopPlain;
    }
}

} // namespace ko::plugins::kocompressor

// The de-esser's per-sample work for AVX2 and FMA: both sections of both bands in one register, as
// a pipeline. Built with -mavx2 -mfma; see core/dsp/simd/LanesAvx2.h for what such a file may and
// may not call.

#include "DeEssKernels.h"
#include "DeEssLoop.h"
#include "core/dsp/simd/FilterLanesAvx2.h"

namespace ko::plugins::kodeesser::avx2
{
namespace
{
using ko::core::simd::FilterBank;
using ko::core::simd::FilterLanes8;

/** Lanes 0 to 3 run the first sections (low left, low right, high left, high right), lanes 4 to 7
    the second sections on the first sections' outputs of two steps before: each step then waits on
    the one two before it, not on the one just before. Sample i's bands come out of step i + 2. */
class PipelinedSplit
{
public:
    static constexpr int lag = 2;

    PipelinedSplit (FilterBank& filters, const float* leftIn, const float* rightIn, int samples) noexcept
        : bank (filters)
        , lanes (filters)
        , left (leftIn)
        , right (rightIn)
        , numSamples (samples)
    {
    }

    /** The steps before the first bands come out. */
    void fill() noexcept
    {
        for (int t = 0; t < lag; ++t)
            remember (lanes.maskedStep (t < numSamples ? feed (t) : passedOnly(), busyAt (t)));
    }

    template <typename Detector>
    void output (int i, const SplitBands& bands, Detector& detector) noexcept
    {
        const int t = i + lag;
        const __m256 y = t < numSamples ? lanes.step (feed (t)) : lanes.maskedStep (passedOnly(), busyAt (t));
        remember (y);

        const __m128 b = _mm256_extractf128_ps (y, 1);
        bands.lowLeft[i] = _mm_cvtss_f32 (b);
        bands.lowRight[i] = _mm_cvtss_f32 (_mm_shuffle_ps (b, b, _MM_SHUFFLE (1, 1, 1, 1)));
        const float highLeft = _mm_cvtss_f32 (_mm_shuffle_ps (b, b, _MM_SHUFFLE (2, 2, 2, 2)));
        const float highRight = _mm_cvtss_f32 (_mm_shuffle_ps (b, b, _MM_SHUFFLE (3, 3, 3, 3)));
        bands.highLeft[i] = highLeft;
        bands.highRight[i] = highRight;
        detector.step (i, highLeft, highRight);
    }

    void finish() noexcept { lanes.storeStates (bank); }

private:
    /** The input (left, right, left, right) for the first sections, and their outputs of two steps
        ago for the second. */
    __m256 feed (int t) const noexcept
    {
        const __m128 pair = _mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (right + t));
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_movelh_ps (pair, pair)),
                                     _mm256_castps256_ps128 (older), 1);
    }

    /** Once the input has run out: the second sections' inputs alone. */
    __m256 passedOnly() const noexcept
    {
        return _mm256_insertf128_ps (_mm256_setzero_ps(), _mm256_castps256_ps128 (older), 1);
    }

    /** The lanes with a sample at step t: the first sections while t is a sample, the second
        while t - lag is. */
    __m256 busyAt (int t) const noexcept
    {
        const unsigned first = t < numSamples ? 0x3u : 0u;
        const unsigned second = t >= lag && t - lag < numSamples ? 0xcu : 0u;
        return ko::core::simd::filterLanesMask (first | second);
    }

    void remember (const __m256 y) noexcept
    {
        older = newer;
        newer = y;
    }

    FilterBank& bank;
    FilterLanes8 lanes;
    const float* left;
    const float* right;
    const int numSamples;
    __m256 older = _mm256_setzero_ps(), newer = _mm256_setzero_ps();
};

using ko::core::simd::Avx2Lanes;
using ko::core::simd::FmaLanes4;
} // namespace

const DeEssKernels deEssKernels { deEssOn<PipelinedSplit, FmaLanes4, Avx2Lanes>, splitOn<PipelinedSplit> };

} // namespace ko::plugins::kodeesser::avx2

// The filter cascade for AVX2: all four filters' lanes in one register, as a pipeline. Built with
// -mavx2 -mfma; see core/dsp/simd/LanesAvx2.h for what such a file may and may not call.

#include "FilterCascadeAvx2.h"

#include "core/dsp/simd/FilterLanesAvx2.h"

namespace ko::plugins::koeq::avx2
{
namespace
{
using ko::core::simd::FilterBank;
using ko::core::simd::FilterLanes8;
using ko::core::simd::filterLanesMask;

/** Filter f works on sample t - 2 f in step t, taking the output filter f - 1 produced two steps
    before: each step then waits on the one two before it, not on the one just before. The last
    filter's output trails the input by 2 (numFilters - 1) steps. */
template <int numFilters>
class Pipeline
{
public:
    static constexpr int spacing = 2;
    static constexpr int lag = spacing * (numFilters - 1);
    static constexpr int lastLane = 2 * (numFilters - 1);

    explicit Pipeline (const FilterBank& bank) noexcept
        : lanes (bank)
    {
    }

    void run (float* left, float* right, int numSamples) noexcept
    {
        const int end = numSamples + lag;
        int t = 0;

        // Filling: the later filters have no sample yet (and in a short block the first ones may
        // already have run out).
        for (; t < lag && t < end; ++t)
            partialStep (left, right, t, numSamples);

        for (; t < numSamples; ++t)
        {
            const __m256 y = lanes.step (feed (left, right, t));
            remember (y);
            output (left, right, t - lag, y);
        }

        // Draining: the earlier filters have run out of samples.
        for (; t < end; ++t)
            partialStep (left, right, t, numSamples);
    }

    FilterLanes8 lanes;

private:
    /** Sample t's left and right in lanes 0 and 1, each filter's output of two steps ago in the
        lanes of the next filter. */
    __m256 feed (const float* left, const float* right, int t) const noexcept
    {
        return _mm256_blend_ps (passedOn(), inputs (left, right, t), 0x03);
    }

    /** Each filter's output of two steps ago, moved into the lanes of the next filter. */
    __m256 passedOn() const noexcept
    {
        return _mm256_permutevar8x32_ps (older, _mm256_setr_epi32 (0, 1, 0, 1, 2, 3, 4, 5));
    }

    static __m256 inputs (const float* left, const float* right, int t) noexcept
    {
        return _mm256_castps128_ps256 (_mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (right + t)));
    }

    /** Keeps a step's outputs for the step after next. */
    void remember (const __m256 y) noexcept
    {
        older = newer;
        newer = y;
    }

    void partialStep (float* left, float* right, int t, int numSamples) noexcept
    {
        unsigned busy = 0;

        for (int f = 0; f < numFilters; ++f)
            if (t - spacing * f >= 0 && t - spacing * f < numSamples)
                busy |= 1u << f;

        const __m256 x = t < numSamples ? feed (left, right, t) : passedOn();
        const __m256 y = lanes.maskedStep (x, filterLanesMask (busy));
        remember (y);

        if (t >= lag)
            output (left, right, t - lag, y);
    }

    static void output (float* left, float* right, int i, const __m256 y) noexcept
    {
        const __m128 half = lastLane >= 4 ? _mm256_extractf128_ps (y, 1) : _mm256_castps256_ps128 (y);
        const __m128 pair = (lastLane % 4) == 2 ? _mm_movehl_ps (half, half) : half;
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (pair, pair, 1));
        left[i] = _mm_cvtss_f32 (pair);
    }

    __m256 older = _mm256_setzero_ps(), newer = _mm256_setzero_ps();
};

template <int numFilters>
void runPipeline (FilterBank& bank, float* left, float* right, int numSamples) noexcept
{
    Pipeline<numFilters> pipeline (bank);
    pipeline.run (left, right, numSamples);
    pipeline.lanes.storeStates (bank);
}
} // namespace

void runCascade (FilterBank& bank, int numFilters, float* left, float* right, int numSamples) noexcept
{
    switch (numFilters)
    {
        case 1:
            runPipeline<1> (bank, left, right, numSamples);
            break;
        case 2:
            runPipeline<2> (bank, left, right, numSamples);
            break;
        case 3:
            runPipeline<3> (bank, left, right, numSamples);
            break;
        case 4:
            runPipeline<4> (bank, left, right, numSamples);
            break;
        default:
            break;
    }
}

} // namespace ko::plugins::koeq::avx2

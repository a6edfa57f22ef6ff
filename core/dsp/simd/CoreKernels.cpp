#include "core/dsp/simd/CoreKernels.h"

#include "core/dsp/simd/ElementWise.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/SimdLevel.h"

#include <algorithm>
#include <cmath>

namespace ko::core::simd
{
namespace
{
/** One value at a time: four running maxima and four running sums, so that neither waits on its
    previous step. std::max passes a NaN over. */
ChannelLevels measureChannelScalar (const float* samples, int numSamples) noexcept
{
    constexpr int lanes = 4;
    float largest[lanes] {};
    double sums[lanes] {};
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
    {
        for (int j = 0; j < lanes; ++j)
        {
            const float x = samples[i + j];
            largest[j] = std::max (largest[j], std::abs (x));
            sums[j] += static_cast<double> (x * x);
        }
    }

    for (; i < numSamples; ++i)
    {
        const float x = samples[i];
        largest[0] = std::max (largest[0], std::abs (x));
        sums[0] += static_cast<double> (x * x);
    }

    return { std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3])),
             (sums[0] + sums[1]) + (sums[2] + sums[3]) };
}

const CoreKernels scalarKernels { measureChannelScalar, levelsToDb<ScalarLanes>, gainsFromDb<ScalarLanes> };

#if KO_SIMD_X86
/** Eight samples a step in two SSE registers. The squares are summed in float lanes over stretches
    of widenEvery samples, each stretch's sums then widened and added in double: a handful of
    values per lane, so the float sums stay within a few roundings. maxps returns its second
    operand when the first is NaN, so the running maximum passes NaN over. */
ChannelLevels measureChannelSse (const float* samples, int numSamples) noexcept
{
    const __m128 sign = _mm_set1_ps (-0.0f);
    __m128 largest0 = _mm_setzero_ps(), largest1 = _mm_setzero_ps();
    __m128d total = _mm_setzero_pd();
    int i = 0;

    while (i + 8 <= numSamples)
    {
        const int end = numSamples - i < widenEvery ? i + ((numSamples - i) & ~7) : i + widenEvery;
        __m128 sum0 = _mm_setzero_ps(), sum1 = _mm_setzero_ps();

        for (; i < end; i += 8)
        {
            const __m128 a = _mm_loadu_ps (samples + i);
            const __m128 b = _mm_loadu_ps (samples + i + 4);
            largest0 = _mm_max_ps (_mm_andnot_ps (sign, a), largest0);
            largest1 = _mm_max_ps (_mm_andnot_ps (sign, b), largest1);
            sum0 = _mm_add_ps (sum0, _mm_mul_ps (a, a));
            sum1 = _mm_add_ps (sum1, _mm_mul_ps (b, b));
        }

        total = _mm_add_pd (total, _mm_add_pd (_mm_cvtps_pd (sum0), _mm_cvtps_pd (_mm_movehl_ps (sum0, sum0))));
        total = _mm_add_pd (total, _mm_add_pd (_mm_cvtps_pd (sum1), _mm_cvtps_pd (_mm_movehl_ps (sum1, sum1))));
    }

    float largest = SseLanes::largest (_mm_max_ps (largest0, largest1));
    double sum = _mm_cvtsd_f64 (_mm_add_sd (total, _mm_unpackhi_pd (total, total)));

    for (; i < numSamples; ++i)
    {
        const float x = samples[i];
        largest = std::max (largest, std::abs (x));
        sum += static_cast<double> (x * x);
    }

    return { largest, sum };
}

const CoreKernels sseKernels { measureChannelSse, levelsToDb<SseLanes>, gainsFromDb<SseLanes> };
#endif
} // namespace

const CoreKernels& coreKernels() noexcept
{
    switch (activeLevel())
    {
#if KO_SIMD_X86
        case Level::avx2:
            return avx2::coreKernels;
        case Level::sse:
            return sseKernels;
#endif
        default:
            return scalarKernels;
    }
}

} // namespace ko::core::simd

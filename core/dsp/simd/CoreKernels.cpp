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
/** Eight samples a step in two SSE registers; each square widened to double in two more. maxps
    returns its second operand when the first is NaN, so the running maximum passes NaN over. */
ChannelLevels measureChannelSse (const float* samples, int numSamples) noexcept
{
    const __m128 sign = _mm_set1_ps (-0.0f);
    __m128 largest0 = _mm_setzero_ps(), largest1 = _mm_setzero_ps();
    __m128d sum0 = _mm_setzero_pd(), sum1 = _mm_setzero_pd(), sum2 = _mm_setzero_pd(), sum3 = _mm_setzero_pd();
    int i = 0;

    for (; i + 8 <= numSamples; i += 8)
    {
        const __m128 a = _mm_loadu_ps (samples + i);
        const __m128 b = _mm_loadu_ps (samples + i + 4);
        largest0 = _mm_max_ps (_mm_andnot_ps (sign, a), largest0);
        largest1 = _mm_max_ps (_mm_andnot_ps (sign, b), largest1);

        const __m128 a2 = _mm_mul_ps (a, a);
        const __m128 b2 = _mm_mul_ps (b, b);
        sum0 = _mm_add_pd (sum0, _mm_cvtps_pd (a2));
        sum1 = _mm_add_pd (sum1, _mm_cvtps_pd (_mm_movehl_ps (a2, a2)));
        sum2 = _mm_add_pd (sum2, _mm_cvtps_pd (b2));
        sum3 = _mm_add_pd (sum3, _mm_cvtps_pd (_mm_movehl_ps (b2, b2)));
    }

    float largest = SseLanes::largest (_mm_max_ps (largest0, largest1));
    const __m128d sum = _mm_add_pd (_mm_add_pd (sum0, sum1), _mm_add_pd (sum2, sum3));
    double total = _mm_cvtsd_f64 (_mm_add_sd (sum, _mm_unpackhi_pd (sum, sum)));

    for (; i < numSamples; ++i)
    {
        const float x = samples[i];
        largest = std::max (largest, std::abs (x));
        total += static_cast<double> (x * x);
    }

    return { largest, total };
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

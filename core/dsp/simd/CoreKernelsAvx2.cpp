// The core's hot loops for AVX2 and FMA. Built with -mavx2 -mfma; see LanesAvx2.h for what such a
// file may and may not call.

#include "core/dsp/simd/CoreKernels.h"
#include "core/dsp/simd/ElementWise.h"
#include "core/dsp/simd/LanesAvx2.h"

namespace ko::core::simd
{
namespace
{
/** Sixteen samples a step in two AVX registers; each square widened to double in four more. maxps
    returns its second operand when the first is NaN, so the running maximum passes NaN over. */
ChannelLevels measureChannel (const float* samples, int numSamples) noexcept
{
    const __m256 sign = _mm256_set1_ps (-0.0f);
    __m256 largest0 = _mm256_setzero_ps(), largest1 = _mm256_setzero_ps();
    __m256d sum0 = _mm256_setzero_pd(), sum1 = _mm256_setzero_pd(), sum2 = _mm256_setzero_pd(),
            sum3 = _mm256_setzero_pd();
    int i = 0;

    for (; i + 16 <= numSamples; i += 16)
    {
        const __m256 a = _mm256_loadu_ps (samples + i);
        const __m256 b = _mm256_loadu_ps (samples + i + 8);
        largest0 = _mm256_max_ps (_mm256_andnot_ps (sign, a), largest0);
        largest1 = _mm256_max_ps (_mm256_andnot_ps (sign, b), largest1);

        const __m256 a2 = _mm256_mul_ps (a, a);
        const __m256 b2 = _mm256_mul_ps (b, b);
        sum0 = _mm256_add_pd (sum0, _mm256_cvtps_pd (_mm256_castps256_ps128 (a2)));
        sum1 = _mm256_add_pd (sum1, _mm256_cvtps_pd (_mm256_extractf128_ps (a2, 1)));
        sum2 = _mm256_add_pd (sum2, _mm256_cvtps_pd (_mm256_castps256_ps128 (b2)));
        sum3 = _mm256_add_pd (sum3, _mm256_cvtps_pd (_mm256_extractf128_ps (b2, 1)));
    }

    float largest = Avx2Lanes::largest (_mm256_max_ps (largest0, largest1));
    const __m256d sum4 = _mm256_add_pd (_mm256_add_pd (sum0, sum1), _mm256_add_pd (sum2, sum3));
    const __m128d sum2Lanes = _mm_add_pd (_mm256_castpd256_pd128 (sum4), _mm256_extractf128_pd (sum4, 1));
    double total = _mm_cvtsd_f64 (_mm_add_sd (sum2Lanes, _mm_unpackhi_pd (sum2Lanes, sum2Lanes)));

    for (; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float magnitude = x < 0.0f ? -x : x;
        largest = magnitude > largest ? magnitude : largest;
        total += static_cast<double> (x * x);
    }

    return { largest, total };
}
} // namespace

namespace avx2
{
const CoreKernels coreKernels { measureChannel, levelsToDb<Avx2Lanes>, gainsFromDb<Avx2Lanes> };
} // namespace avx2

} // namespace ko::core::simd

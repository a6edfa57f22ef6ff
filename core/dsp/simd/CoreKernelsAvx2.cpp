// The core's hot loops for AVX2 and FMA. Built with -mavx2 -mfma; see LanesAvx2.h for what such a
// file may and may not call.

#include "core/dsp/simd/CoreKernels.h"
#include "core/dsp/simd/ElementWise.h"
#include "core/dsp/simd/LanesAvx2.h"

namespace ko::core::simd
{
namespace
{
/** Sixteen samples a step in two AVX registers, the squares summed in float lanes over stretches of
    widenEvery samples and each stretch's sums widened and added in double. maxps returns its second
    operand when the first is NaN, so the running maximum passes NaN over. */
ChannelLevels measureChannel (const float* samples, int numSamples) noexcept
{
    const __m256 sign = _mm256_set1_ps (-0.0f);
    __m256 largest0 = _mm256_setzero_ps(), largest1 = _mm256_setzero_ps();
    __m256d total = _mm256_setzero_pd();
    int i = 0;

    while (i + 16 <= numSamples)
    {
        const int end = numSamples - i < widenEvery ? i + ((numSamples - i) & ~15) : i + widenEvery;
        __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();

        for (; i < end; i += 16)
        {
            const __m256 a = _mm256_loadu_ps (samples + i);
            const __m256 b = _mm256_loadu_ps (samples + i + 8);
            largest0 = _mm256_max_ps (_mm256_andnot_ps (sign, a), largest0);
            largest1 = _mm256_max_ps (_mm256_andnot_ps (sign, b), largest1);
            sum0 = _mm256_add_ps (sum0, _mm256_mul_ps (a, a));
            sum1 = _mm256_add_ps (sum1, _mm256_mul_ps (b, b));
        }

        const __m256 sums = _mm256_add_ps (sum0, sum1);
        total = _mm256_add_pd (total, _mm256_cvtps_pd (_mm256_castps256_ps128 (sums)));
        total = _mm256_add_pd (total, _mm256_cvtps_pd (_mm256_extractf128_ps (sums, 1)));
    }

    float largest = Avx2Lanes::largest (_mm256_max_ps (largest0, largest1));
    const __m128d pair = _mm_add_pd (_mm256_castpd256_pd128 (total), _mm256_extractf128_pd (total, 1));
    double sum = _mm_cvtsd_f64 (_mm_add_sd (pair, _mm_unpackhi_pd (pair, pair)));

    for (; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float magnitude = x < 0.0f ? -x : x;
        largest = magnitude > largest ? magnitude : largest;
        sum += static_cast<double> (x * x);
    }

    return { largest, sum };
}
} // namespace

namespace avx2
{
const CoreKernels coreKernels { measureChannel, levelsToDb<Avx2Lanes>, gainsFromDb<Avx2Lanes> };
} // namespace avx2

} // namespace ko::core::simd

// The compressor's targets, release blend and gain conversion for AVX2. Built with -mavx2 -mfma; see
// core/dsp/simd/LanesAvx2.h for what such a file may and may not call.

#include "EnvelopeLanes.h"
#include "core/dsp/simd/LanesAvx2.h"

namespace ko::plugins::kocompressor::avx2
{
namespace
{
using ko::core::simd::Avx2Lanes;

/** Eight samples' targets as eight rows: the four-by-four interleave in each half, then the low
    halves to samples i to i + 3 and the high ones to i + 4 to i + 7. */
void writeRows (float* rows, int i, __m256 peak, __m256 meanSquare, __m256 gainDb) noexcept
{
    const __m256 levels01 = _mm256_unpacklo_ps (peak, meanSquare);
    const __m256 levels23 = _mm256_unpackhi_ps (peak, meanSquare);
    const __m256 gains01 = _mm256_unpacklo_ps (gainDb, gainDb);
    const __m256 gains23 = _mm256_unpackhi_ps (gainDb, gainDb);
    float* p = rows + 4 * i;
    _mm256_storeu2_m128 (p + 16, p, _mm256_shuffle_ps (levels01, gains01, _MM_SHUFFLE (1, 0, 1, 0)));
    _mm256_storeu2_m128 (p + 20, p + 4, _mm256_shuffle_ps (levels01, gains01, _MM_SHUFFLE (3, 2, 3, 2)));
    _mm256_storeu2_m128 (p + 24, p + 8, _mm256_shuffle_ps (levels23, gains23, _MM_SHUFFLE (1, 0, 1, 0)));
    _mm256_storeu2_m128 (p + 28, p + 12, _mm256_shuffle_ps (levels23, gains23, _MM_SHUFFLE (3, 2, 3, 2)));
}

/** Eight samples' rows turned into one vector per recursion: samples i to i + 3 in the low half,
    i + 4 to i + 7 in the high one, then the four-by-four transpose in each half. */
RowColumns<Avx2Lanes> readColumns (const float* rows, int i) noexcept
{
    const float* p = rows + 4 * i;
    __m256 a = _mm256_loadu2_m128 (p + 16, p);
    __m256 b = _mm256_loadu2_m128 (p + 20, p + 4);
    __m256 c = _mm256_loadu2_m128 (p + 24, p + 8);
    __m256 d = _mm256_loadu2_m128 (p + 28, p + 12);

    const __m256 ab01 = _mm256_unpacklo_ps (a, b), ab23 = _mm256_unpackhi_ps (a, b);
    const __m256 cd01 = _mm256_unpacklo_ps (c, d), cd23 = _mm256_unpackhi_ps (c, d);
    a = _mm256_shuffle_ps (ab01, cd01, _MM_SHUFFLE (1, 0, 1, 0));
    b = _mm256_shuffle_ps (ab01, cd01, _MM_SHUFFLE (3, 2, 3, 2));
    c = _mm256_shuffle_ps (ab23, cd23, _MM_SHUFFLE (1, 0, 1, 0));
    d = _mm256_shuffle_ps (ab23, cd23, _MM_SHUFFLE (3, 2, 3, 2));
    return { a, b, c, d };
}
} // namespace

int targetRows (const float* detectorLeft, const float* detectorRight, const BlockCurve& curve, float* rows,
                int n) noexcept
{
    return targetRowsWith<Avx2Lanes> (detectorLeft, detectorRight, curve, rows, n, writeRows);
}

int finishRows (const float* rows, float* gainDb, float* gain, int n) noexcept
{
    return finishRowsWith<Avx2Lanes> (rows, gainDb, gain, n, readColumns);
}

} // namespace ko::plugins::kocompressor::avx2

#pragma once

// The AVX2 lane types, with fused multiply-adds. Included only by the files built for AVX2 and
// FMA (named *Avx2.cpp), whose functions run only where activeLevel() is avx2.
//
// Everything here lives in an unnamed namespace, and so does every template instantiated with
// these types: no function compiled for AVX2 can be shared with (and picked by the linker for)
// code that runs on processors without it. Files built for AVX2 must not call inline functions
// from other headers for the same reason.

#if !defined(__AVX2__) || !defined(__FMA__)
#error "LanesAvx2.h belongs to files built with -mavx2 -mfma"
#endif

#include <immintrin.h>

#include <cstdint>

namespace ko::core::simd
{
namespace
{

/** Eight floats in an AVX register. mulAdd multiplies, then adds, so that the element-wise loops
    give the plain version's numbers: a fused multiply-add in a level conversion moves its result by
    a few roundings of the dB value, which a compressor's gain would carry to its output at more
    than -120 dB of full scale. */
struct Avx2Lanes
{
    using Vec = __m256;
    using Mask = __m256;
    using Int = __m256i;

    static constexpr int width = 8;
    static constexpr bool fusedMultiplyAdd = false;

    static Vec load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, Vec v) noexcept { _mm256_storeu_ps (p, v); }
    static Vec broadcast (float x) noexcept { return _mm256_set1_ps (x); }

    static Vec add (Vec a, Vec b) noexcept { return _mm256_add_ps (a, b); }
    static Vec sub (Vec a, Vec b) noexcept { return _mm256_sub_ps (a, b); }
    static Vec mul (Vec a, Vec b) noexcept { return _mm256_mul_ps (a, b); }
    static Vec div (Vec a, Vec b) noexcept { return _mm256_div_ps (a, b); }
    static Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm256_add_ps (_mm256_mul_ps (a, b), c); }
    static Vec min (Vec a, Vec b) noexcept { return _mm256_min_ps (a, b); }
    static Vec max (Vec a, Vec b) noexcept { return _mm256_max_ps (a, b); }
    static Vec abs (Vec a) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a); }
    static Vec sqrt (Vec a) noexcept { return _mm256_sqrt_ps (a); }

    static Mask greater (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    static Mask greaterEqual (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    static Mask less (Vec a, Vec b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static Vec select (Mask m, Vec ifSet, Vec otherwise) noexcept { return _mm256_blendv_ps (otherwise, ifSet, m); }

    static Int bitsOf (Vec v) noexcept { return _mm256_castps_si256 (v); }
    static Vec fromBits (Int bits) noexcept { return _mm256_castsi256_ps (bits); }
    static Int intBroadcast (std::int32_t x) noexcept { return _mm256_set1_epi32 (x); }
    static Int intAdd (Int a, Int b) noexcept { return _mm256_add_epi32 (a, b); }
    static Int intAnd (Int a, Int b) noexcept { return _mm256_and_si256 (a, b); }
    static Int intOr (Int a, Int b) noexcept { return _mm256_or_si256 (a, b); }

    template <int bits>
    static Int shiftRight (Int a) noexcept
    {
        return _mm256_srli_epi32 (a, bits);
    }

    template <int bits>
    static Int shiftLeft (Int a) noexcept
    {
        return _mm256_slli_epi32 (a, bits);
    }

    static Vec toFloat (Int a) noexcept { return _mm256_cvtepi32_ps (a); }
    static Int toInt (Vec a) noexcept { return _mm256_cvttps_epi32 (a); }

    static float lowest (Vec v) noexcept
    {
        __m128 h = _mm_min_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        h = _mm_min_ps (h, _mm_movehl_ps (h, h));
        return _mm_cvtss_f32 (_mm_min_ss (h, _mm_shuffle_ps (h, h, 1)));
    }

    static float largest (Vec v) noexcept
    {
        __m128 h = _mm_max_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        h = _mm_max_ps (h, _mm_movehl_ps (h, h));
        return _mm_cvtss_f32 (_mm_max_ss (h, _mm_shuffle_ps (h, h, 1)));
    }
};

/** Four floats in the low half of an AVX register, with fused multiply-adds (each rounds once): for
    recursions in lane 0, where the fused step takes one operation instead of two. */
struct FmaLanes4
{
    using Vec = __m128;
    using Mask = __m128;

    static constexpr int width = 4;
    static constexpr bool fusedMultiplyAdd = true;

    static Vec load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, Vec v) noexcept { _mm_storeu_ps (p, v); }
    static Vec broadcast (float x) noexcept { return _mm_set1_ps (x); }
    static Vec set (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); }
    static Vec loadFirst (const float* p) noexcept { return _mm_load_ss (p); }
    static void storeFirst (float* p, Vec v) noexcept { _mm_store_ss (p, v); }
    static float first (Vec v) noexcept { return _mm_cvtss_f32 (v); }

    template <int lane>
    static void storeLane (float* p, Vec v) noexcept
    {
        *p = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)));
    }

    static Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
    static Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
    static Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
    static Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_fmadd_ps (a, b, c); }
    static Vec min (Vec a, Vec b) noexcept { return _mm_min_ps (a, b); }
    static Vec max (Vec a, Vec b) noexcept { return _mm_max_ps (a, b); }
    static Vec abs (Vec a) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a); }
    static Vec sqrt (Vec a) noexcept { return _mm_sqrt_ps (a); }

    static Mask greater (Vec a, Vec b) noexcept { return _mm_cmp_ps (a, b, _CMP_GT_OQ); }
    static Mask less (Vec a, Vec b) noexcept { return _mm_cmp_ps (a, b, _CMP_LT_OQ); }
    static Vec select (Mask m, Vec ifSet, Vec otherwise) noexcept { return _mm_blendv_ps (otherwise, ifSet, m); }
};

} // namespace
} // namespace ko::core::simd

#pragma once

// Lane types: one interface over a plain float and over SSE4.1 vectors, so that a hot loop is
// written once as a template and compiled for each level (see SimdLevel.h). LanesAvx2.h adds the
// AVX2 types; only the files built for AVX2 include it.
//
// Every type offers, as static functions: width, load, store, broadcast, the arithmetic add, sub,
// mul, div, min, max, abs, sqrt and mulAdd (a * b + c: two roundings, or one with FMA), the
// comparisons greater, greaterEqual, less (masks), select, the bit operations the fast
// conversions need, and lowest/largest across the lanes. fusedMultiplyAdd says whether mulAdd rounds
// once.

#include "core/BitCast.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#if !defined(__SSE4_1__)
#error "x86-64 builds assume SSE4.1 and above (x86-64-v2)"
#endif
#include <smmintrin.h>
#define KO_SIMD_X86 1
#else
#define KO_SIMD_X86 0
#endif

namespace ko::core::simd
{

/** One float at a time: the reference every vector type is checked against. */
struct ScalarLanes
{
    using Vec = float;
    using Mask = bool;
    using Int = std::int32_t;

    static constexpr int width = 1;
    static constexpr bool fusedMultiplyAdd = false;

    static Vec load (const float* p) noexcept { return *p; }
    static void store (float* p, Vec v) noexcept { *p = v; }
    static Vec broadcast (float x) noexcept { return x; }
    static Vec loadFirst (const float* p) noexcept { return *p; }
    static void storeFirst (float* p, Vec v) noexcept { *p = v; }
    static float first (Vec v) noexcept { return v; }

    static Vec add (Vec a, Vec b) noexcept { return a + b; }
    static Vec sub (Vec a, Vec b) noexcept { return a - b; }
    static Vec mul (Vec a, Vec b) noexcept { return a * b; }
    static Vec div (Vec a, Vec b) noexcept { return a / b; }
    static Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return a * b + c; }

    /** a < b ? a : b, as the vector instruction does it (b when either is NaN). */
    static Vec min (Vec a, Vec b) noexcept { return a < b ? a : b; }

    /** a > b ? a : b, as the vector instruction does it (b when either is NaN). */
    static Vec max (Vec a, Vec b) noexcept { return a > b ? a : b; }

    static Vec abs (Vec a) noexcept { return std::fabs (a); }
    static Vec sqrt (Vec a) noexcept { return std::sqrt (a); }

    static Mask greater (Vec a, Vec b) noexcept { return a > b; }
    static Mask greaterEqual (Vec a, Vec b) noexcept { return a >= b; }
    static Mask less (Vec a, Vec b) noexcept { return a < b; }
    static Vec select (Mask m, Vec ifSet, Vec otherwise) noexcept { return m ? ifSet : otherwise; }

    static Int bitsOf (Vec v) noexcept { return bitCast<Int> (v); }
    static Vec fromBits (Int bits) noexcept { return bitCast<Vec> (bits); }

    static Int intBroadcast (std::int32_t x) noexcept { return x; }
    static Int intAdd (Int a, Int b) noexcept { return a + b; }
    static Int intAnd (Int a, Int b) noexcept { return a & b; }
    static Int intOr (Int a, Int b) noexcept { return a | b; }

    template <int bits>
    static Int shiftRight (Int a) noexcept
    {
        return static_cast<Int> (static_cast<std::uint32_t> (a) >> bits);
    }

    template <int bits>
    static Int shiftLeft (Int a) noexcept
    {
        return static_cast<Int> (static_cast<std::uint32_t> (a) << bits);
    }

    static Vec toFloat (Int a) noexcept { return static_cast<float> (a); }

    /** A float that holds a whole number, as an integer. */
    static Int toInt (Vec a) noexcept { return static_cast<Int> (a); }

    static float lowest (Vec v) noexcept { return v; }
    static float largest (Vec v) noexcept { return v; }
};

#if KO_SIMD_X86
/** Four floats in an SSE register (SSE4.1). Each operation rounds every lane as the same scalar
    operation does, so results differ from ScalarLanes only where an algorithm's order of
    operations differs. */
struct SseLanes
{
    using Vec = __m128;
    using Mask = __m128;
    using Int = __m128i;

    static constexpr int width = 4;
    static constexpr bool fusedMultiplyAdd = false;

    static Vec load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, Vec v) noexcept { _mm_storeu_ps (p, v); }
    static Vec broadcast (float x) noexcept { return _mm_set1_ps (x); }

    /** *p in lane 0, the other lanes 0: for recursions that keep one value in a register. */
    static Vec loadFirst (const float* p) noexcept { return _mm_load_ss (p); }
    static void storeFirst (float* p, Vec v) noexcept { _mm_store_ss (p, v); }
    static float first (Vec v) noexcept { return _mm_cvtss_f32 (v); }
    static Vec set (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); }

    /** Stores one lane of v. */
    template <int lane>
    static void storeLane (float* p, Vec v) noexcept
    {
        *p = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)));
    }

    static Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
    static Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
    static Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
    static Vec div (Vec a, Vec b) noexcept { return _mm_div_ps (a, b); }
    static Vec mulAdd (Vec a, Vec b, Vec c) noexcept { return _mm_add_ps (_mm_mul_ps (a, b), c); }
    static Vec min (Vec a, Vec b) noexcept { return _mm_min_ps (a, b); }
    static Vec max (Vec a, Vec b) noexcept { return _mm_max_ps (a, b); }
    static Vec abs (Vec a) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a); }
    static Vec sqrt (Vec a) noexcept { return _mm_sqrt_ps (a); }

    static Mask greater (Vec a, Vec b) noexcept { return _mm_cmpgt_ps (a, b); }
    static Mask greaterEqual (Vec a, Vec b) noexcept { return _mm_cmpge_ps (a, b); }
    static Mask less (Vec a, Vec b) noexcept { return _mm_cmplt_ps (a, b); }
    static Vec select (Mask m, Vec ifSet, Vec otherwise) noexcept { return _mm_blendv_ps (otherwise, ifSet, m); }

    static Int bitsOf (Vec v) noexcept { return _mm_castps_si128 (v); }
    static Vec fromBits (Int bits) noexcept { return _mm_castsi128_ps (bits); }
    static Int intBroadcast (std::int32_t x) noexcept { return _mm_set1_epi32 (x); }
    static Int intAdd (Int a, Int b) noexcept { return _mm_add_epi32 (a, b); }
    static Int intAnd (Int a, Int b) noexcept { return _mm_and_si128 (a, b); }
    static Int intOr (Int a, Int b) noexcept { return _mm_or_si128 (a, b); }

    template <int bits>
    static Int shiftRight (Int a) noexcept
    {
        return _mm_srli_epi32 (a, bits);
    }

    template <int bits>
    static Int shiftLeft (Int a) noexcept
    {
        return _mm_slli_epi32 (a, bits);
    }

    static Vec toFloat (Int a) noexcept { return _mm_cvtepi32_ps (a); }
    static Int toInt (Vec a) noexcept { return _mm_cvttps_epi32 (a); }

    static float lowest (Vec v) noexcept
    {
        v = _mm_min_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_min_ss (v, _mm_shuffle_ps (v, v, 1)));
    }

    static float largest (Vec v) noexcept
    {
        v = _mm_max_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_max_ss (v, _mm_shuffle_ps (v, v, 1)));
    }
};
#endif

/** The type that keeps one value of a recursion in a register where selects need no branch: lane 0
    of an SSE register on x86-64, a plain float elsewhere. */
#if KO_SIMD_X86
using RegisterLanes = SseLanes;
#else
using RegisterLanes = ScalarLanes;
#endif

} // namespace ko::core::simd

#pragma once

// Eight state-variable filter lanes in one AVX register. For files built for AVX2 only (see
// LanesAvx2.h).

#include "core/dsp/simd/FilterBank.h"
#include "core/dsp/simd/FilterStepLanes.h"
#include "core/dsp/simd/LanesAvx2.h"

namespace ko::core::simd
{
namespace
{

/** The lanes of a FilterBank in registers. step() is StateVariableFilter::step operation for
    operation, without fused multiply-adds, so every lane's output and states are bit for bit what
    the filter itself gives. */
struct FilterLanes8
{
    explicit FilterLanes8 (const FilterBank& bank) noexcept
        : e1 (_mm256_load_ps (bank.e1))
        , b1 (_mm256_load_ps (bank.b1))
        , b2 (_mm256_load_ps (bank.b2))
        , d0 (_mm256_load_ps (bank.d0))
        , d1 (_mm256_load_ps (bank.d1))
        , d2 (_mm256_load_ps (bank.d2))
        , ic1 (_mm256_load_ps (bank.ic1))
        , ic2 (_mm256_load_ps (bank.ic2))
    {
    }

    /** Writes the states back into the bank. */
    void storeStates (FilterBank& bank) const noexcept
    {
        _mm256_store_ps (bank.ic1, ic1);
        _mm256_store_ps (bank.ic2, ic2);
    }

    __m256 step (const __m256 x) noexcept { return filterStep<Avx2Lanes> ({ e1, b1, b2, d0, d1, d2 }, x, ic1, ic2); }

    /** Like step(), but lanes outside active keep their states (their outputs mean nothing). */
    __m256 maskedStep (const __m256 x, const __m256 active) noexcept
    {
        const __m256 previous1 = ic1, previous2 = ic2;
        const __m256 y = step (x);
        ic1 = _mm256_blendv_ps (previous1, ic1, active);
        ic2 = _mm256_blendv_ps (previous2, ic2, active);
        return y;
    }

    __m256 e1, b1, b2, d0, d1, d2, ic1, ic2;
};

/** A mask of the lanes of the filters whose bits are set in filters (bit f: filter f). */
inline __m256 filterLanesMask (unsigned filters) noexcept
{
    const __m256i bit = _mm256_setr_epi32 (1, 1, 2, 2, 4, 4, 8, 8);
    const __m256i set = _mm256_and_si256 (_mm256_set1_epi32 (static_cast<int> (filters)), bit);
    return _mm256_castsi256_ps (_mm256_cmpeq_epi32 (set, bit));
}

} // namespace
} // namespace ko::core::simd

#pragma once

#include "core/dsp/simd/FilterBank.h"

namespace ko::plugins::koeq::avx2
{

/** processCascade for AVX2 (FilterCascadeAvx2.cpp): runs numFilters (1 to 4) filters of the bank in
    series over the block, in place. right is never null: a mono block passes left twice, and the
    bank then holds channel 0's states in both lanes of each filter. The bank's states are left
    where the filters' would be. */
void runCascade (ko::core::simd::FilterBank& bank, int numFilters, float* left, float* right, int numSamples) noexcept;

} // namespace ko::plugins::koeq::avx2

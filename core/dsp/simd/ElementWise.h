#pragma once

// The element-wise block loops of CoreKernels, written once over a lane type.

#include "core/dsp/simd/BlockLoops.h"
#include "core/dsp/simd/FastDecibels.h"

namespace ko::core::simd
{

template <typename L>
void levelsToDb (const float* levels, float* db, int n) noexcept
{
    forEachVector<L> (n, [&] (int i, int count)
                      { storePart<L> (db + i, fastLevelToDb<L> (loadPart<L> (levels + i, count)), count); });
}

template <typename L>
void gainsFromDb (const float* db, float* gains, int n) noexcept
{
    forEachVector<L> (n, [&] (int i, int count)
                      { storePart<L> (gains + i, fastDbToGain<L> (loadPart<L> (db + i, count)), count); });
}

} // namespace ko::core::simd

// The compressor's recursions for AVX2 and FMA. Built with -mavx2 -mfma; see
// core/dsp/simd/LanesAvx2.h for what such a file may and may not call.

#include "EnvelopeLanes.h"
#include "core/dsp/simd/LanesAvx2.h"

namespace ko::plugins::kocompressor::avx2
{

void runEnvelopes (const float* peakIn, const float* meanSquareIn, float* gainDb, const EnvelopeScratch& scratch, int n,
                   EnvelopeSet& set) noexcept
{
    runEnvelopeLanes<ko::core::simd::FmaLanes4, ko::core::simd::Avx2Lanes> (peakIn, meanSquareIn, gainDb, scratch, n,
                                                                            set);
}

} // namespace ko::plugins::kocompressor::avx2

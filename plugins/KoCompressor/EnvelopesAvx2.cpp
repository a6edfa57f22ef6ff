// The compressor's release blend for AVX2. Built with -mavx2 -mfma; see
// core/dsp/simd/LanesAvx2.h for what such a file may and may not call.

#include "EnvelopeLanes.h"
#include "core/dsp/simd/LanesAvx2.h"

namespace ko::plugins::kocompressor::avx2
{

void blendReleases (const EnvelopeScratch& in, float* gainDb, int n) noexcept
{
    kocompressor::blendReleases<ko::core::simd::Avx2Lanes> (in, gainDb, n);
}

} // namespace ko::plugins::kocompressor::avx2

#include "Envelopes.h"

#include "EnvelopeLanes.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/SimdLevel.h"

namespace ko::plugins::kocompressor
{
namespace
{
/** The reference: four recursions one value at a time, each with its own direction test. */
void stepEnvelopesPlain (const float* peakIn, const float* meanSquareIn, const float* targetDb,
                         const EnvelopeScratch& out, int n, EnvelopeSet& set) noexcept
{
    float state[4] = { set.state[0], set.state[1], set.state[2], set.state[3] };
    const auto step = [&set] (float from, float target, int lane, bool attackWhenFalling)
    {
        const bool attack = attackWhenFalling ? target < from : target > from;
        return target + (attack ? set.attackCoef[lane] : set.releaseCoef[lane]) * (from - target);
    };

    for (int i = 0; i < n; ++i)
    {
        state[0] = step (state[0], peakIn[i], 0, false);
        state[1] = step (state[1], meanSquareIn[i], 1, false);
        state[2] = step (state[2], targetDb[i], 2, true);
        state[3] = step (state[3], targetDb[i], 3, true);

        out.peak[i] = state[0];
        out.meanSquare[i] = state[1];
        out.fast[i] = state[2];
        out.slow[i] = state[3];
    }

    for (int lane = 0; lane < 4; ++lane)
        set.state[lane] = state[lane];
}

void runEnvelopesPlain (const float* peakIn, const float* meanSquareIn, float* gainDb, const EnvelopeScratch& scratch,
                        int n, EnvelopeSet& set) noexcept
{
    stepEnvelopesPlain (peakIn, meanSquareIn, gainDb, scratch, n, set);
    blendReleases<ko::core::simd::ScalarLanes> (scratch, gainDb, n);
}

void runEnvelopesSse (const float* peakIn, const float* meanSquareIn, float* gainDb, const EnvelopeScratch& scratch,
                      int n, EnvelopeSet& set) noexcept
{
    stepEnvelopeLanes<ko::core::simd::SseLanes> (peakIn, meanSquareIn, gainDb, scratch, n, set);
    blendReleases<ko::core::simd::SseLanes> (scratch, gainDb, n);
}

void runEnvelopesAvx2 (const float* peakIn, const float* meanSquareIn, float* gainDb, const EnvelopeScratch& scratch,
                       int n, EnvelopeSet& set) noexcept
{
    stepEnvelopeLanes<ko::core::simd::SseLanes> (peakIn, meanSquareIn, gainDb, scratch, n, set);
    avx2::blendReleases (scratch, gainDb, n);
}
} // namespace

EnvelopeLoop envelopeLoop() noexcept
{
    using namespace ko::core::simd;

    switch (activeLevel())
    {
        case Level::avx2:
            return runEnvelopesAvx2;
        case Level::sse:
            return runEnvelopesSse;
        default:
            return runEnvelopesPlain;
    }
}

} // namespace ko::plugins::kocompressor

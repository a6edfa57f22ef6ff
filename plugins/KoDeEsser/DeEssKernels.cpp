/*
 * Builds the de-esser's kernel tables from two versions of the crossover step. PlainSplit works
 * one lane at a time on the bank's own states. LaneSplit holds coefficients and states in
 * four-lane registers and writes the states back in finish. Each is plugged into the deEssOn and
 * splitOn templates, and deEssKernels picks a table by the SIMD level active at run time.
 */
#include "DeEssKernels.h"

#include "DeEssLoop.h"
#include "core/dsp/simd/FilterStepLanes.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/SimdLevel.h"

namespace ko::plugins::kodeesser
{
namespace
{
using ko::core::simd::ScalarLanes;

/** The reference split: each filter of the bank stepped one lane at a time (lanes 0 to 3 the first
    sections on the input, lanes 4 to 7 the second sections on their outputs). */
class PlainSplit
{
public:
    static constexpr int lag = 0;

    PlainSplit (ko::core::simd::FilterBank& filters, const float* leftIn, const float* rightIn, int) noexcept
        : bank (filters)
        , left (leftIn)
        , right (rightIn)
    {
    }

    void fill() noexcept {}

    template <typename Detector>
    void output (int i, const SplitBands& bands, Detector& detector) noexcept
    {
        // Lanes 0 and 1 take left and right into the low-pass, and lanes 2 and 3 into the
        // high-pass, so y comes out as low left, low right, high left, high right.
        const float x[4] { left[i], right[i], left[i], right[i] };
        float y[4];

        for (int lane = 0; lane < 4; ++lane)
            y[lane] = step (lane + 4, step (lane, x[lane]));

        bands.lowLeft[i] = y[0];
        bands.lowRight[i] = y[1];
        bands.highLeft[i] = y[2];
        bands.highRight[i] = y[3];
        // Only the high band reaches the detector.
        detector.step (i, y[2], y[3]);
    }

    void finish() noexcept {}

private:
    float step (int lane, float x) noexcept
    {
        using L = ko::core::simd::ScalarLanes;
        // Uses one lane's coefficients; the states passed are the bank's own entries, which is why
        // finish has nothing to store.
        const ko::core::simd::StepLanes<L> c { bank.e1[lane], bank.b1[lane], bank.b2[lane],
                                               bank.d0[lane], bank.d1[lane], bank.d2[lane] };
        return ko::core::simd::filterStep<L> (c, x, bank.ic1[lane], bank.ic2[lane]);
    }

    ko::core::simd::FilterBank& bank;
    const float* left;
    const float* right;
};

/** The split in two four-lane registers: the first sections, then the second on their outputs. */
template <typename L>
class LaneSplit
{
public:
    static constexpr int lag = 0;

    // Coefficients and states are loaded once per block: lanes 0 to 3 for the first sections and 4
    // to 7 for the second.
    LaneSplit (ko::core::simd::FilterBank& filters, const float* leftIn, const float* rightIn, int) noexcept
        : bank (filters)
        , left (leftIn)
        , right (rightIn)
        , first (coefficients (0))
        , second (coefficients (4))
        , firstIc1 (L::load (bank.ic1))
        , firstIc2 (L::load (bank.ic2))
        , secondIc1 (L::load (bank.ic1 + 4))
        , secondIc2 (L::load (bank.ic2 + 4))
    {
    }

    void fill() noexcept {}

    template <typename Detector>
    void output (int i, const SplitBands& bands, Detector& detector) noexcept
    {
        using ko::core::simd::filterStep;
        const auto x = L::set (left[i], right[i], left[i], right[i]);
        // Same order as PlainSplit: the first sections' four outputs are the second sections'
        // inputs.
        const auto y = filterStep<L> (second, filterStep<L> (first, x, firstIc1, firstIc2), secondIc1, secondIc2);

        float out[4];
        L::store (out, y);
        bands.lowLeft[i] = out[0];
        bands.lowRight[i] = out[1];
        bands.highLeft[i] = out[2];
        bands.highRight[i] = out[3];
        detector.step (i, out[2], out[3]);
    }

    // Must run after the last output, because until then the new states exist only in the
    // registers.
    void finish() noexcept
    {
        L::store (bank.ic1, firstIc1);
        L::store (bank.ic2, firstIc2);
        L::store (bank.ic1 + 4, secondIc1);
        L::store (bank.ic2 + 4, secondIc2);
    }

private:
    ko::core::simd::StepLanes<L> coefficients (int lane) const noexcept
    {
        return { L::load (bank.e1 + lane), L::load (bank.b1 + lane), L::load (bank.b2 + lane),
                 L::load (bank.d0 + lane), L::load (bank.d1 + lane), L::load (bank.d2 + lane) };
    }

    ko::core::simd::FilterBank& bank;
    const float* left;
    const float* right;
    const ko::core::simd::StepLanes<L> first, second;
    typename L::Vec firstIc1, firstIc2, secondIc1, secondIc2;
};

const DeEssKernels scalarKernels { deEssOn<PlainSplit, ScalarLanes, ScalarLanes>, splitOn<PlainSplit> };

#if KO_SIMD_X86
using ko::core::simd::SseLanes;
const DeEssKernels sseKernels { deEssOn<LaneSplit<SseLanes>, SseLanes, SseLanes>, splitOn<LaneSplit<SseLanes>> };
#endif
} // namespace

const DeEssKernels& deEssKernels() noexcept
{
    using ko::core::simd::Level;

    // avx2 and sse exist only in x86 builds; any other level, and every level in other builds,
    // falls back to the scalar table.
    switch (ko::core::simd::activeLevel())
    {
#if KO_SIMD_X86
        case Level::avx2:
            return avx2::deEssKernels;
        case Level::sse:
            return sseKernels;
#endif
        default:
            return scalarKernels;
    }
}

} // namespace ko::plugins::kodeesser

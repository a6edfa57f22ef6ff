#include "FilterCascade.h"

#include "FilterCascadeAvx2.h"
#include "core/dsp/StateVariableFilterLanes.h"
#include "core/dsp/simd/SimdLevel.h"

#include <algorithm>
#include <emmintrin.h>

namespace ko::plugins::koeq
{
namespace
{
using ko::core::StateVariableFilter;

/** The most filters one pass runs: two per vector, two vectors. */
constexpr int filtersPerPass = 4;

/** Two filters in one vector: lanes 0 and 1 are the left and right channel of the first, lanes 2
    and 3 those of the second. The pipeline moves values between lanes and pairs with SSE shuffles,
    so it runs on the SSE2 lanes. */
using FilterPair = ko::core::BasicStateVariableFilterLanes<ko::core::Sse2LaneMath>;

/** Lane i of v. */
template <int i>
float lane (const __m128 v) noexcept
{
    return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (i, i, i, i)));
}

/** Up to four filters as a pipeline: filter k works on sample t - 2k in step t, taking the output
    that filter k - 1 produced two steps before. Each step then waits on the one two before it,
    not the one just before, so two steps are always under way; the last filter's output trails
    the input by 2 (numFilters - 1) steps. The first pair holds filters 0 and 1, the second
    filters 2 and 3. */
template <int numFilters>
class Pipeline
{
public:
    static_assert (numFilters >= 1 && numFilters <= filtersPerPass);

    /** How many steps apart two neighbouring filters work. */
    static constexpr int spacing = 2;

    /** How many steps the last filter's sample trails the input. */
    static constexpr int lag = spacing * (numFilters - 1);

    Pipeline (const FilterPair& firstPair, const FilterPair& secondPair) noexcept
        : first (firstPair)
        , second (secondPair)
    {
    }

    /** Filters numSamples samples of left and right in place. */
    void run (float* left, float* right, int numSamples) noexcept
    {
        const int end = numSamples + lag;
        int t = 0;

        // Filling: the later filters have no sample yet.
        for (; t < lag && t < end; ++t)
            partialStep (left, right, t, numSamples);

        // Every filter busy: four steps per pass, the inputs and outputs moved four at a time.
        for (; t + 4 <= numSamples; t += 4)
        {
            const __m128 l = _mm_loadu_ps (left + t);
            const __m128 r = _mm_loadu_ps (right + t);
            const __m128 inputs01 = _mm_unpacklo_ps (l, r);
            const __m128 inputs23 = _mm_unpackhi_ps (l, r);

            const __m128 y0 = advance (inputs01);
            const __m128 y1 = advance (_mm_movehl_ps (inputs01, inputs01));
            const __m128 y2 = advance (inputs23);
            const __m128 y3 = advance (_mm_movehl_ps (inputs23, inputs23));

            const __m128 out01 = lastFilterPairs (y0, y1);
            const __m128 out23 = lastFilterPairs (y2, y3);
            _mm_storeu_ps (left + t - lag, _mm_shuffle_ps (out01, out23, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (right + t - lag, _mm_shuffle_ps (out01, out23, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        for (; t < numSamples; ++t)
            writeOutput (left, right, t - lag, advance (inputPair (left, right, t)));

        // Draining: the earlier filters have run out of samples.
        for (; t < end; ++t)
            partialStep (left, right, t, numSamples);
    }

    FilterPair first, second;

private:
    static constexpr bool lastInSecondPair = numFilters > 2;
    static constexpr bool lastInHighLanes = (numFilters % 2) == 0;

    /** One step of every filter, the input pair in lanes 0 and 1; returns the vector that holds
        the last filter's output. */
    __m128 advance (const __m128 inputs) noexcept
    {
        if constexpr (numFilters > 2)
            shift (olderSecond, newerSecond, second.step (secondInputs()));

        shift (olderFirst, newerFirst, first.step (firstInputs (inputs)));
        return lastInSecondPair ? newerSecond : newerFirst;
    }

    /** Step t of a pipeline that is filling or draining: only filter k with
        0 <= t - 2k < numSamples has a sample, the others keep their states. */
    void partialStep (float* left, float* right, int t, int numSamples) noexcept
    {
        const auto busy = [t, numSamples] (int k)
        { return k < numFilters && t - spacing * k >= 0 && t - spacing * k < numSamples; };
        const __m128 inputs = t < numSamples ? inputPair (left, right, t) : _mm_setzero_ps();

        if constexpr (numFilters > 2)
            shift (olderSecond, newerSecond,
                   second.maskedStep (secondInputs(), FilterPair::filterMask (busy (2), busy (3))));

        shift (olderFirst, newerFirst,
               first.maskedStep (firstInputs (inputs), FilterPair::filterMask (busy (0), busy (1))));

        if (t >= lag)
            writeOutput (left, right, t - lag, lastInSecondPair ? newerSecond : newerFirst);
    }

    /** The new input pair for filter 0, and filter 0's output of two steps ago for filter 1. */
    __m128 firstInputs (const __m128 inputs) const noexcept { return _mm_movelh_ps (inputs, olderFirst); }

    /** Filter 1's output of two steps ago for filter 2, and filter 2's for filter 3. */
    __m128 secondInputs() const noexcept { return _mm_shuffle_ps (olderFirst, olderSecond, _MM_SHUFFLE (1, 0, 3, 2)); }

    static void shift (__m128& older, __m128& newer, const __m128 latest) noexcept
    {
        older = newer;
        newer = latest;
    }

    /** Left and right sample t in lanes 0 and 1. */
    static __m128 inputPair (const float* left, const float* right, int t) noexcept
    {
        return _mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (right + t));
    }

    /** The last filter's left and right outputs of two steps, as left, right, left, right. */
    static __m128 lastFilterPairs (const __m128 a, const __m128 b) noexcept
    {
        if constexpr (lastInHighLanes)
            return _mm_movehl_ps (b, a);
        else
            return _mm_movelh_ps (a, b);
    }

    static void writeOutput (float* left, float* right, int i, const __m128 y) noexcept
    {
        if constexpr (lastInHighLanes)
        {
            left[i] = lane<2> (y);
            right[i] = lane<3> (y);
        }
        else
        {
            left[i] = lane<0> (y);
            right[i] = lane<1> (y);
        }
    }

    __m128 olderFirst = _mm_setzero_ps(), newerFirst = _mm_setzero_ps();
    __m128 olderSecond = _mm_setzero_ps(), newerSecond = _mm_setzero_ps();
};

template <int numFilters>
void runPass (StateVariableFilter* const* filters, float* left, float* right, int numSamples, bool stereo) noexcept
{
    // A filter the pass does not have leaves its lanes at zero and is not stored.
    const auto filter = [filters] (int index) { return index < numFilters ? filters[index] : nullptr; };

    Pipeline<numFilters> pipeline ({ filter (0), filter (1), stereo }, { filter (2), filter (3), stereo });
    pipeline.run (left, right, numSamples);
    pipeline.first.store (filter (0), filter (1), stereo);
    pipeline.second.store (filter (2), filter (3), stereo);
}

/** The reference: one sample after another through each filter's processSample. */
void runPlain (StateVariableFilter* const* filters, int numFilters, float* left, float* right, int numSamples,
               bool stereo) noexcept
{
    for (int c = 0; c < (stereo ? 2 : 1); ++c)
    {
        float* samples = c == 0 ? left : right;

        for (int i = 0; i < numSamples; ++i)
            for (int f = 0; f < numFilters; ++f)
                samples[i] = filters[f]->processSample (c, samples[i]);
    }
}

void runSse (StateVariableFilter* const* pass, int count, float* left, float* right, int numSamples,
             bool stereo) noexcept
{
    switch (count)
    {
        case 1:
            runPass<1> (pass, left, right, numSamples, stereo);
            break;
        case 2:
            runPass<2> (pass, left, right, numSamples, stereo);
            break;
        case 3:
            runPass<3> (pass, left, right, numSamples, stereo);
            break;
        default:
            runPass<4> (pass, left, right, numSamples, stereo);
            break;
    }
}

void runAvx2 (StateVariableFilter* const* pass, int count, float* left, float* right, int numSamples,
              bool stereo) noexcept
{
    StateVariableFilter* padded[filtersPerPass] {};
    std::copy_n (pass, count, padded);

    auto bank = ko::core::simd::loadFilterBank (padded, stereo);
    avx2::runCascade (bank, count, left, right, numSamples);
    ko::core::simd::storeFilterBank (bank, padded, stereo);
}
} // namespace

void processCascade (StateVariableFilter* const* filters, int numFilters, float* left, float* right,
                     int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;

    // Without a right channel the right lanes repeat the left ones and are never stored.
    const bool stereo = right != nullptr && right != left;
    if (!stereo)
        right = left;

    const auto level = ko::core::simd::activeLevel();

    if (level == ko::core::simd::Level::scalar)
    {
        runPlain (filters, numFilters, left, right, numSamples, stereo);
        return;
    }

    // A longer series is run four filters at a time: each filter sees the same input sequence.
    for (int first = 0; first < numFilters; first += filtersPerPass)
    {
        const int count = std::min (numFilters - first, filtersPerPass);

        if (level == ko::core::simd::Level::avx2)
            runAvx2 (filters + first, count, left, right, numSamples, stereo);
        else
            runSse (filters + first, count, left, right, numSamples, stereo);
    }
}

} // namespace ko::plugins::koeq

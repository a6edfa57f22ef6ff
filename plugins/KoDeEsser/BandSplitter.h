#pragma once

#include "DeEssKernels.h"
#include "core/dsp/StateVariableFilter.h"

namespace ko::plugins::kodeesser
{

/** The de-esser's fourth-order crossover: two cascaded second-order Butterworth low-passes and
    two cascaded high-passes at one shared frequency (a Linkwitz-Riley split whose two bands sum
    to an all-pass of the input).

    A plain value type. The filters are public: low band through lowPass1 then lowPass2, high band
    through highPass1 then highPass2, each with two channel states.
*/
class BandSplitter
{
public:
    using Bands = SplitBands;

    /** Gives each filter the sample rate and two zeroed channel states, then tunes all four to
        1000 Hz. Allocates only when a filter's channel count grows. */
    void prepare (double sampleRate);

    /** Retunes all four filters to frequencyHz, held between 5 Hz and 0.49 times the sample rate;
        the coefficients are recomputed only when that cutoff changed. The channel states are left
        as they are, so retuning every block does not click. */
    void setFrequency (float frequencyHz) noexcept;

    /** Zeroes the states of all four filters. */
    void reset() noexcept;

    /** Zeroes every filter channel whose states are NaN or infinite, and says whether any was. */
    bool resetIfNonFinite() noexcept;

    /** Splits a block into its two bands. Gives exactly what processSample of the four filters
        gives (low band through lowPass1 then lowPass2, high band through highPass1 then highPass2,
        channel 0 for left and 1 for right), but runs the filters side by side in the version of
        the active level (SimdLevel.h). Without a right channel (nullptr) the right bands repeat the
        left ones and the filters' second channel states are left untouched. */
    void split (const float* left, const float* right, const Bands& bands, int numSamples) noexcept;

    ko::core::StateVariableFilter lowPass1;
    ko::core::StateVariableFilter lowPass2;
    ko::core::StateVariableFilter highPass1;
    ko::core::StateVariableFilter highPass2;

    /** The four filters as lanes of a bank, in the kernels' order: lowPass1, highPass1, lowPass2,
        highPass2 (channel 0's states in both lanes of a filter without stereo). */
    ko::core::simd::FilterBank loadBank (bool stereo) const noexcept;

    /** Writes a bank's states back into the filters (channel 0 alone without stereo). */
    void storeBank (const ko::core::simd::FilterBank& bank, bool stereo) noexcept;
};

} // namespace ko::plugins::kodeesser

#pragma once

namespace ko::core
{
class StateVariableFilter;
}

namespace ko::core::simd
{

/** Up to four state-variable filters on two channels each, laid out lane by lane for the eight-lane
    kernels: lane 2 f + c holds filter f's step coefficients (StateVariableFilter::Step) and the
    states of its channel c. Plain data, so that the files built for AVX2 take it without touching
    the filter class. */
struct FilterBank
{
    static constexpr int numFilters = 4;
    static constexpr int numLanes = 2 * numFilters;

    alignas (32) float e1[numLanes];
    alignas (32) float b1[numLanes];
    alignas (32) float b2[numLanes];
    alignas (32) float d0[numLanes];
    alignas (32) float d1[numLanes];
    alignas (32) float d2[numLanes];
    alignas (32) float ic1[numLanes];
    alignas (32) float ic2[numLanes];
};

/** A bank of filters[0..3] (a null filter gives silent lanes: all zero, they stay zero). Without
    stereo both lanes of a filter start from its channel 0, so that they compute the same. */
FilterBank loadFilterBank (const StateVariableFilter* const* filters, bool stereo) noexcept;

/** Writes the bank's states back into filters[0..3]: channels 0 and 1, or channel 0 alone without
    stereo. Null filters are skipped. */
void storeFilterBank (const FilterBank& bank, StateVariableFilter* const* filters, bool stereo) noexcept;

} // namespace ko::core::simd

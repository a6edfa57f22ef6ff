/*
 * Copies up to four StateVariableFilters into the lane layout of a FilterBank and copies their
 * integrator states back afterwards. A caller loads a bank, runs the lane kernels on it, then
 * stores it, so that the filters continue from where the lanes stopped.
 */
#include "core/dsp/simd/FilterBank.h"

#include "core/dsp/StateVariableFilter.h"

#include <cassert>

namespace ko::core::simd
{

FilterBank loadFilterBank (const StateVariableFilter* const* filters, bool stereo) noexcept
{
    // Value-initialised, so every field of a null filter's two lanes stays zero.
    FilterBank bank {};

    for (int f = 0; f < FilterBank::numFilters; ++f)
    {
        if (filters[f] == nullptr)
            continue;

        const auto& filter = *filters[f];
        const auto& c = filter.stepCoefficients();
        assert (filter.state.size() >= (stereo ? 2u : 1u));

        for (int channel = 0; channel < 2; ++channel)
        {
            const int lane = 2 * f + channel;
            // Without stereo, both lanes copy channel 0's states.
            const auto& s = filter.state[stereo ? static_cast<std::size_t> (channel) : 0u];
            bank.e1[lane] = c.e1;
            bank.b1[lane] = c.b1;
            bank.b2[lane] = c.b2;
            bank.d0[lane] = c.d0;
            bank.d1[lane] = c.d1;
            bank.d2[lane] = c.d2;
            bank.ic1[lane] = s.ic1eq;
            bank.ic2[lane] = s.ic2eq;
        }
    }

    return bank;
}

void storeFilterBank (const FilterBank& bank, StateVariableFilter* const* filters, bool stereo) noexcept
{
    for (int f = 0; f < FilterBank::numFilters; ++f)
    {
        if (filters[f] == nullptr)
            continue;

        // Without stereo only lane 2 f is written back; lane 2 f + 1 is dropped.
        for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
        {
            const int lane = 2 * f + channel;
            filters[f]->state[static_cast<std::size_t> (channel)] = { bank.ic1[lane], bank.ic2[lane] };
        }
    }
}

} // namespace ko::core::simd

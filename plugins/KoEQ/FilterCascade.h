#pragma once

#include "core/dsp/StateVariableFilter.h"

namespace ko::plugins::koeq
{

/** Runs a stereo (or mono) block in place through a series of state-variable filters.

    The output is bit for bit what passing every sample, in order, through each filter's
    processSample would give, and each filter's channel states end where that would leave them.
    It is only faster: the filters' steps for both channels share vector lanes, and while filter
    n works on sample i, filter n + 1 works on sample i - 2, so no step waits on the one before
    it in the same sample.

    Each filter must hold at least two channel states (left on state 0, right on state 1), with
    coefficients already computed. When right is null (or equal to left) only the left channel is
    filtered and the filters' right states are left as they are.
*/
void processCascade (ko::core::StateVariableFilter* const* filters, int numFilters, float* left, float* right,
                     int numSamples) noexcept;

} // namespace ko::plugins::koeq

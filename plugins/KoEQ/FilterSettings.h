#pragma once

#include "core/OffFrequency.h"
#include "core/dsp/StateVariableFilter.h"

namespace ko::plugins::koeq
{

// The equaliser's fixed filter settings, which the curve view draws as the processor runs them.

/** Above this the high-pass is in the chain; at the bottom of its range, 20 Hz, it is switched out. */
constexpr float hpfOnAboveHz = ko::core::switchedOnAboveHz (20.0f);

constexpr float hpfQ = ko::core::StateVariableFilter::roundedButterworthQ;

/** The Q of the shelves and the bell. */
constexpr float bandQ = 0.7f;

constexpr float lowShelfHz = 100.0f;
constexpr float highShelfHz = 8000.0f;

} // namespace ko::plugins::koeq

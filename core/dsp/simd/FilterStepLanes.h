#pragma once

// The state-variable filter's per-sample step over any lane type (Lanes.h, LanesAvx2.h, and the
// four-lane math of StateVariableFilterLanes.h): one definition for the filter itself and every
// vector version of it. Only add, sub and mul are used, never a fused multiply-add, so that every
// lane rounds exactly as the filter does.

namespace ko::core::simd
{

/** StateVariableFilter::Step in lanes: each lane holds one filter's step coefficients. */
template <typename L>
struct StepLanes
{
    typename L::Vec e1, b1, b2, d0, d1, d2;
};

/** One step on each lane's two integrator states (see StateVariableFilter::Step); returns the
    outputs. */
template <typename L>
typename L::Vec filterStep (const StepLanes<L>& c, typename L::Vec x, typename L::Vec& ic1,
                            typename L::Vec& ic2) noexcept
{
    using Vec = typename L::Vec;
    const Vec e = L::sub (x, ic2);
    const Vec y = L::add (L::add (L::mul (c.d0, x), L::mul (c.d1, ic1)), L::mul (c.d2, ic2));
    const Vec next1 = L::add (L::mul (c.e1, ic1), L::mul (c.b1, e));
    const Vec next2 = L::add (L::add (ic2, L::mul (c.b1, ic1)), L::mul (c.b2, e));
    ic1 = next1;
    ic2 = next2;
    return y;
}

} // namespace ko::core::simd

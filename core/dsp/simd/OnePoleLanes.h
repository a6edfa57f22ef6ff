#pragma once

// The step of Ballistics in every lane of a lane type (Lanes.h, LanesAvx2.h).

namespace ko::core::simd
{

/** One step of a one-pole smoother in every lane, attacking where the target is above the state
    (run a smoother that attacks while falling negated: negation is exact and turns its rule into
    this one): Ballistics' own step, target + coef * (state - target), rounded as there.

    Both coefficients' results are formed and one is picked per lane, so that neither a branch nor
    the choice of the coefficient sits on the recursion. The lane type must not fuse multiply-adds:
    recursions that run for seconds would add up the different roundings. */
template <typename L>
typename L::Vec onePoleStep (typename L::Vec state, typename L::Vec target, typename L::Vec attackCoef,
                             typename L::Vec releaseCoef) noexcept
{
    static_assert (!L::fusedMultiplyAdd, "the step must round as Ballistics' does");
    using Vec = typename L::Vec;
    const Vec difference = L::sub (state, target);
    const Vec attacked = L::mulAdd (attackCoef, difference, target);
    const Vec released = L::mulAdd (releaseCoef, difference, target);
    return L::select (L::greater (target, state), attacked, released);
}

/** onePoleStep with fewer operations and a longer chain: the coefficient is picked first and the
    step made once (state = target + coef * (state - target), one rounding with fused multiply-adds).
    For loops that run out of execution ports before the recursion's latency binds them. attackWhenFalling
    picks the attack coefficient while the target is below the state instead of above it. */
template <typename L, bool attackWhenFalling = false>
typename L::Vec onePoleStepPickingFirst (typename L::Vec state, typename L::Vec target, typename L::Vec attackCoef,
                                         typename L::Vec releaseCoef) noexcept
{
    const auto attack = attackWhenFalling ? L::less (target, state) : L::greater (target, state);
    return L::mulAdd (L::select (attack, attackCoef, releaseCoef), L::sub (state, target), target);
}

} // namespace ko::core::simd

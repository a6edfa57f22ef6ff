#pragma once

// The step of Ballistics in every lane of a lane type (Lanes.h, LanesAvx2.h).

namespace ko::core::simd
{

/** One step of a one-pole smoother in every lane, attacking where the target is above the state
    (run a smoother that attacks while falling negated: negation is exact and turns its rule into
    this one).

    Both coefficients' results are formed and one is picked per lane, so that neither a branch nor
    the choice of the coefficient sits on the recursion. Without fused multiply-adds the step is
    Ballistics' own, target + coef * (state - target), rounded as there. With them it is
    coef * state + (target - coef * target), each part rounded once: the same value within a
    rounding, with the target's terms off the recursion (it then waits on one multiply-add). */
template <typename L>
typename L::Vec onePoleStep (typename L::Vec state, typename L::Vec target, typename L::Vec attackCoef,
                             typename L::Vec releaseCoef) noexcept
{
    using Vec = typename L::Vec;

    if constexpr (L::fusedMultiplyAdd)
    {
        const Vec attacked = L::mulAdd (attackCoef, state, L::negMulAdd (attackCoef, target, target));
        const Vec released = L::mulAdd (releaseCoef, state, L::negMulAdd (releaseCoef, target, target));
        return L::select (L::greater (target, state), attacked, released);
    }
    else
    {
        const Vec difference = L::sub (state, target);
        const Vec attacked = L::mulAdd (attackCoef, difference, target);
        const Vec released = L::mulAdd (releaseCoef, difference, target);
        return L::select (L::greater (target, state), attacked, released);
    }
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

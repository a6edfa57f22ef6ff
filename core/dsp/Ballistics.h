#pragma once

#include <cmath>

namespace ko::core
{

/** A one-pole smoother with separate attack and release times.

    The owner sets it up with prepare() (or writes the fields directly and calls
    updateCoefficients() after changing the sample rate or a time), follows its time parameters
    with setTimes(), and steps the envelope once per sample with process(). Until the first
    updateCoefficients() both coefficients are 0, so process() jumps straight to its target.

    A plain value type: it allocates nothing, locks nothing and may be copied freely.
*/
class Ballistics
{
public:
    /** The direction in which the attack time applies: while the target lies above the state (a
        level follower that rises) or below it (a gain envelope whose reduction deepens). */
    enum class AttackWhen
    {
        rising,
        falling
    };

    /** Sets the envelope up for a new sample rate: the direction, both times, their coefficients
        and the state to start from. */
    void prepare (double newSampleRate, AttackWhen attackWhen, float newAttackMs, float newReleaseMs,
                  float startState = 0.0f) noexcept
    {
        sampleRate = newSampleRate;
        attackWhenFalling = attackWhen == AttackWhen::falling;
        attackMs = newAttackMs;
        releaseMs = newReleaseMs;
        updateCoefficients();
        state = startState;
    }

    /** Gives the envelope new times, once per block where they follow parameters. The coefficients
        depend on the times and the sample rate alone, so they are recomputed (two exp calls) only
        when a time changed; they must be current for the sample rate, as prepare() and
        updateCoefficients() leave them. The state is not touched. */
    void setTimes (float newAttackMs, float newReleaseMs) noexcept
    {
        if (newAttackMs == attackMs && newReleaseMs == releaseMs)
            return;

        attackMs = newAttackMs;
        releaseMs = newReleaseMs;
        updateCoefficients();
    }

    /** Recomputes both coefficients from sampleRate, attackMs and releaseMs.
        Call it after every change of any of those fields and before the next process(); a time or
        a sample rate of 0 or less gives a coefficient of 0, which jumps to the target at once.
    */
    void updateCoefficients() noexcept
    {
        attackCoef = coefficientFor (attackMs, sampleRate);
        releaseCoef = coefficientFor (releaseMs, sampleRate);
    }

    /** Takes one step toward the target and returns the new state.

        A step toward a target on the attack side (below the state when attackWhenFalling is true,
        above it otherwise) uses the attack coefficient; every other step, an equal target
        included, uses the release coefficient.
    */
    float process (float target) noexcept
    {
        state = stepFrom (state, target, attackWhenFalling ? target < state : target > state);
        return state;
    }

    /** The state one step after `from` toward target, with the direction fixed: what process()
        computes when attackWhenFalling equals `falling`, leaving the envelope untouched. For
        sample loops that keep the state in a local and know the direction for a whole block. */
    template <bool falling>
    float step (float from, float target) const noexcept
    {
        return stepFrom (from, target, falling ? target < from : target > from);
    }

    /** Puts the state back to startValue if it is NaN or infinite, and says whether it did.

        One non-finite target leaves the state non-finite for good, since every later step mixes
        it in again. Owners call this once per block, before the sample loop, so a single bad
        input sample costs at most the rest of its block; finite states are never touched.
    */
    bool resetIfNonFinite (float startValue = 0.0f) noexcept
    {
        if (std::isfinite (state))
            return false;

        state = startValue;
        return true;
    }

    double sampleRate = 44100.0;
    float attackMs = 10.0f;
    float releaseMs = 100.0f;

    /** One-pole coefficient for the attack time, set by updateCoefficients(). */
    float attackCoef = 0.0f;

    /** One-pole coefficient for the release time, set by updateCoefficients(). */
    float releaseCoef = 0.0f;

    /** The current smoothed value: what the envelope outputs. */
    float state = 0.0f;

    /** Which direction uses the attack time: true while the target is below the state (a gain
        envelope whose reduction deepens), false while it is above (a level follower that rises). */
    bool attackWhenFalling = false;

private:
    /** One step from `from` toward target with the attack or the release coefficient. */
    float stepFrom (float from, float target, bool isAttack) const noexcept
    {
        const float coef = isAttack ? attackCoef : releaseCoef;
        return target + coef * (from - target);
    }

    /** exp (-1 / (time in samples)), worked out in double precision and stored as float. */
    static float coefficientFor (float timeMs, double rate) noexcept
    {
        if (timeMs > 0.0f && rate > 0.0)
            return static_cast<float> (std::exp (-1.0 / (static_cast<double> (timeMs) * 0.001 * rate)));

        return 0.0f;
    }
};

} // namespace ko::core

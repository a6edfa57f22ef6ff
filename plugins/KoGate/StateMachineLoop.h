#pragma once

// The gate's per-sample loop, written once over a lane type that keeps each recursion in lane 0.

#include "StateMachine.h"
#include "core/dsp/simd/OnePoleLanes.h"

namespace ko::plugins::kogate
{

/** StateMachineLoop on lane type L. Both envelopes attack while their target is above them (the
    detector, and the gain envelope with attackWhenFalling false) and step without a branch on the
    audio; the state machine branches only when the gate changes state. */
template <typename L>
float runStateMachineOn (GateLoop& loop, const float* detectorLeft, const float* detectorRight, float* gainsDb,
                         int numSamples) noexcept
{
    using Vec = typename L::Vec;

    const Vec levelAttack = L::broadcast (loop.levelAttack);
    const Vec levelRelease = L::broadcast (loop.levelRelease);
    const Vec gainAttack = L::broadcast (loop.gainAttack);
    const Vec gainRelease = L::broadcast (loop.gainRelease);
    const Vec rangeTarget = L::broadcast (loop.rangeDb);
    const Vec openTarget = L::broadcast (0.0f);
    const float closedBelowDb = loop.rangeDb + closedWithinDb;
    const float openLevel = loop.openLevel, hysteresisLevel = loop.hysteresisLevel;
    const int holdSamples = loop.holdSamples;

    Vec level = L::broadcast (loop.level);
    Vec gain = L::broadcast (loop.gainDb);
    Vec lowest = L::broadcast (0.0f);
    auto state = loop.state;
    int holdLeft = loop.holdLeft;

    for (int i = 0; i < numSamples; ++i)
    {
        const Vec peak = L::max (L::abs (L::loadFirst (detectorLeft + i)), L::abs (L::loadFirst (detectorRight + i)));
        level = ko::core::simd::onePoleStep<L> (level, peak, levelAttack, levelRelease);

        // The level tests of DetectorThresholds: above the threshold, below the hysteresis one.
        const float e = L::first (level);
        const bool above = e >= openLevel;
        const bool belowHysteresis = !(e >= hysteresisLevel);
        const float g = L::first (gain);
        Vec target = openTarget;

        switch (state)
        {
            case GateState::Closed:
                if (above)
                    state = GateState::Attack;
                else
                    target = rangeTarget;
                break;

            case GateState::Attack:
                if (g > openGainDb)
                {
                    state = GateState::Open;
                }
                else if (belowHysteresis)
                {
                    state = GateState::Hold;
                    holdLeft = holdSamples;
                }
                break;

            case GateState::Open:
                if (belowHysteresis)
                {
                    state = GateState::Hold;
                    holdLeft = holdSamples;
                }
                break;

            case GateState::Hold:
                if (above)
                {
                    state = GateState::Open;
                }
                else if (--holdLeft <= 0)
                {
                    state = GateState::Release;
                    target = rangeTarget;
                }
                break;

            case GateState::Release:
                if (above)
                {
                    state = GateState::Attack;
                }
                else
                {
                    if (g <= closedBelowDb)
                        state = GateState::Closed;

                    target = rangeTarget;
                }
                break;
        }

        gain = ko::core::simd::onePoleStep<L> (gain, target, gainAttack, gainRelease);
        lowest = L::min (gain, lowest);
        L::storeFirst (gainsDb + i, gain);
    }

    loop.level = L::first (level);
    loop.gainDb = L::first (gain);
    loop.state = state;
    loop.holdLeft = holdLeft;

    return L::first (lowest);
}

} // namespace ko::plugins::kogate

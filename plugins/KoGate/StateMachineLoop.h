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
    const float openLevel = loop.openLevel;
    const float hysteresisLevel = loop.hysteresisLevel;
    const int holdSamples = loop.holdSamples;

    Vec level = L::broadcast (loop.level);
    Vec gain = L::broadcast (loop.gainDb);
    Vec lowest = L::broadcast (0.0f);
    auto state = loop.state;
    int holdLeft = loop.holdLeft;

    int i = 0;

    // The detector's step on sample i; returns the new level.
    const auto detect = [&]
    {
        const Vec peak = L::max (L::abs (L::loadFirst (detectorLeft + i)), L::abs (L::loadFirst (detectorRight + i)));
        level = ko::core::simd::onePoleStep<L> (level, peak, levelAttack, levelRelease);
        return L::first (level);
    };

    // The gain envelope's step on sample i toward target, then on to the next sample.
    const auto advance = [&] (Vec target)
    {
        gain = ko::core::simd::onePoleStep<L> (gain, target, gainAttack, gainRelease);
        lowest = L::min (gain, lowest);
        L::storeFirst (gainsDb + i, gain);
        ++i;
    };

    // One loop per state, left on the sample that changes it: the test in each loop is the only
    // branch, taken once per change. The level tests are those of DetectorThresholds (above the
    // threshold: at least openLevel; below the hysteresis threshold: not at least hysteresisLevel),
    // and g is the gain before the sample's step.
    while (i < numSamples)
    {
        switch (state)
        {
            case GateState::Closed:
                while (i < numSamples)
                {
                    if (detect() >= openLevel)
                    {
                        state = GateState::Attack;
                        advance (openTarget);
                        break;
                    }

                    advance (rangeTarget);
                }
                break;

            case GateState::Attack:
                while (i < numSamples)
                {
                    const float e = detect();

                    if (L::first (gain) > openGainDb)
                    {
                        state = GateState::Open;
                        advance (openTarget);
                        break;
                    }

                    if (!(e >= hysteresisLevel))
                    {
                        state = GateState::Hold;
                        holdLeft = holdSamples;
                        advance (openTarget);
                        break;
                    }

                    advance (openTarget);
                }
                break;

            case GateState::Open:
                while (i < numSamples)
                {
                    if (!(detect() >= hysteresisLevel))
                    {
                        state = GateState::Hold;
                        holdLeft = holdSamples;
                        advance (openTarget);
                        break;
                    }

                    advance (openTarget);
                }
                break;

            case GateState::Hold:
                while (i < numSamples)
                {
                    if (detect() >= openLevel)
                    {
                        state = GateState::Open;
                        advance (openTarget);
                        break;
                    }

                    if (--holdLeft <= 0)
                    {
                        state = GateState::Release;
                        advance (rangeTarget);
                        break;
                    }

                    advance (openTarget);
                }
                break;

            case GateState::Release:
                while (i < numSamples)
                {
                    if (detect() >= openLevel)
                    {
                        state = GateState::Attack;
                        advance (openTarget);
                        break;
                    }

                    if (L::first (gain) <= closedBelowDb)
                    {
                        state = GateState::Closed;
                        advance (rangeTarget);
                        break;
                    }

                    advance (rangeTarget);
                }
                break;
        }
    }

    loop.level = L::first (level);
    loop.gainDb = L::first (gain);
    loop.state = state;
    loop.holdLeft = holdLeft;

    return L::first (lowest);
}

} // namespace ko::plugins::kogate

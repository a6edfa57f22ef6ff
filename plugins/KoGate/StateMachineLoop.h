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

    // The step of sample i that keeps the state, or that enters the next one (the hold with its
    // samples counted afresh); each says whether the state changed.
    const auto keep = [&] (Vec target)
    {
        advance (target);
        return false;
    };

    const auto enter = [&] (GateState next, Vec target)
    {
        state = next;
        advance (target);
        return true;
    };

    const auto startHold = [&]
    {
        holdLeft = holdSamples;
        return enter (GateState::Hold, openTarget);
    };

    // One loop per state, left on the sample that changes it: the test in each loop is the only
    // branch, taken once per change. sample () steps one sample and says whether the state changed.
    const auto stay = [&] (auto&& sample)
    {
        while (i < numSamples && !sample())
        {
        }
    };

    // The level tests are those of DetectorThresholds (above the threshold: at least openLevel;
    // below the hysteresis threshold: not at least hysteresisLevel); the gain tests read the gain
    // before the sample's step.
    while (i < numSamples)
    {
        switch (state)
        {
            case GateState::Closed:
                stay ([&]
                      { return detect() >= openLevel ? enter (GateState::Attack, openTarget) : keep (rangeTarget); });
                break;

            case GateState::Attack:
                stay (
                    [&]
                    {
                        const float e = detect();

                        if (L::first (gain) > openGainDb)
                            return enter (GateState::Open, openTarget);

                        if (!(e >= hysteresisLevel))
                            return startHold();

                        return keep (openTarget);
                    });
                break;

            case GateState::Open:
                stay (
                    [&]
                    {
                        if (!(detect() >= hysteresisLevel))
                            return startHold();

                        return keep (openTarget);
                    });
                break;

            case GateState::Hold:
                stay (
                    [&]
                    {
                        if (detect() >= openLevel)
                            return enter (GateState::Open, openTarget);

                        if (--holdLeft <= 0)
                            return enter (GateState::Release, rangeTarget);

                        return keep (openTarget);
                    });
                break;

            case GateState::Release:
                stay (
                    [&]
                    {
                        if (detect() >= openLevel)
                            return enter (GateState::Attack, openTarget);

                        if (L::first (gain) <= closedBelowDb)
                            return enter (GateState::Closed, rangeTarget);

                        return keep (rangeTarget);
                    });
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

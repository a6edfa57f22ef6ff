#pragma once

// The gate's per-sample loop, written once over a lane type that keeps each recursion in lane 0.

#include "StateMachine.h"
#include "core/dsp/simd/FastDecibels.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/OnePoleLanes.h"

#include <algorithm>
#include <type_traits>

namespace ko::plugins::kogate
{

// The per-group helpers below are forced inline: as calls they would make the loop spill every
// vector register it keeps across them, the recursions' states among them.

/** How many samples the loop steps before it converts their gains and applies them: few enough that
    the out-of-order core runs that vector work beside the recursions of the next samples, which
    set the loop's pace and leave execution ports idle. A multiple of every lane type's width. */
constexpr int gateGroupSize = 16;

/** The lanes of v whose sign is negative: where a smoother's state lies below its target, v being
    state - target (that difference is negative exactly when the state is below; where it is
    zero, either coefficient gives the target). SSE's blend reads the sign bits themselves. */
template <typename L>
typename L::Mask negativeLanes (typename L::Vec v) noexcept
{
    if constexpr (std::is_same_v<L, ko::core::simd::ScalarLanes>)
        return v < 0.0f;
    else
        return v;
}

/** L::width samples of one channel, in place: through the lookahead ring, then scaled by gain.
    Gives what DelayLine::processBlock gives, each delayed sample then multiplied by its gain. */
template <typename L>
[[gnu::always_inline]] inline void delayAndApply (float* samples, LookaheadRing& lookahead, int ringLength,
                                                  typename L::Vec gain) noexcept
{
    using Vec = typename L::Vec;

    const Vec in = L::load (samples);
    Vec delayed = in;

    if (float* const ring = lookahead.ring; ring != nullptr)
    {
        int position = lookahead.position;

        if (position + L::width <= ringLength)
        {
            delayed = L::load (ring + position);
            L::store (ring + position, in);
            position += L::width;

            if (position == ringLength)
                position = 0;
        }
        else
        {
            // The samples wrap around the ring's end: one at a time.
            float out[L::width];

            for (int j = 0; j < L::width; ++j)
            {
                out[j] = ring[position];
                ring[position] = samples[j];
                position = position + 1 == ringLength ? 0 : position + 1;
            }

            delayed = L::load (out);
        }

        lookahead.position = position;
    }

    L::store (samples, L::mul (gain, delayed));
}

/** True when every lane of m is set. */
template <typename L>
bool everyLane (typename L::Mask m) noexcept
{
    if constexpr (std::is_same_v<L, ko::core::simd::ScalarLanes>)
        return m;
    else
        return _mm_movemask_ps (m) == (1 << L::width) - 1;
}

/** The highest gain below 0 dB from which on fastDbToGain gives exactly 1: every float from it up
    to 0 converts to 1 (checked one by one), as the conversion's rounding absorbs the tiny exponent. */
constexpr float unityFromDb = -2.5e-7f;

/** The gains in dB as the factors the loop applies: fastDbToGain, except that a gain equal to the
    range gets the range's exact factor, so that what a gate resting closed lets through for
    seconds on end carries no approximation (0 dB converts to exactly 1 by itself).

    An envelope kept between the range and 0 dB (withinRange) spends most of its time at either
    end; there a whole vector needs no conversion: at the range it is the range's factor, and
    between unityFromDb and 0 dB it is 1 as long as the range lies below unityFromDb. */
template <typename L, bool withinRange>
[[gnu::always_inline]] inline typename L::Vec factorsOf (typename L::Vec gainsDb, typename L::Vec rangeDb,
                                                         typename L::Vec rangeGain, bool rangeBelowUnity) noexcept
{
    using Vec = typename L::Vec;

    if constexpr (withinRange)
    {
        if (rangeBelowUnity && everyLane<L> (L::greaterEqual (gainsDb, L::broadcast (unityFromDb))))
            return L::broadcast (1.0f);

        if (everyLane<L> (L::greaterEqual (rangeDb, gainsDb)))
            return rangeGain;
    }

    // gainsDb == rangeDb picks rangeGain; NaN keeps the conversion's 0.
    const Vec converted = ko::core::simd::fastDbToGain<L> (gainsDb);
    const Vec notBelowRange = L::select (L::greater (gainsDb, rangeDb), converted, rangeGain);
    return L::select (L::greaterEqual (gainsDb, rangeDb), notBelowRange, converted);
}

/** The gains of L::width samples from `at` on, in dB, applied to each channel as it leaves the
    lookahead; lowest is lowered to them. */
template <typename L, bool withinRange>
[[gnu::always_inline]] inline void applyGains (GateAudio& target, int at, typename L::Vec gainsDb,
                                               typename L::Vec rangeDb, typename L::Vec rangeGain, bool rangeBelowUnity,
                                               typename L::Vec& lowest) noexcept
{
    lowest = L::min (gainsDb, lowest);
    const auto factor = factorsOf<L, withinRange> (gainsDb, rangeDb, rangeGain, rangeBelowUnity);

    delayAndApply<L> (target.left + at, target.leftRing, target.ringLength, factor);

    if (target.right != nullptr)
        delayAndApply<L> (target.right + at, target.rightRing, target.ringLength, factor);
}

/** runGateOn for a gain envelope that lies between the range and 0 dB (withinRange), or anywhere.
    Between them, with targets of 0 dB and the range, it stays between them, and its step toward
    0 dB always attacks and toward the range always releases (where the state equals the target,
    both coefficients give the target): the step needs no choice of coefficient. */
template <typename L, bool withinRange>
float runGateWith (GateLoop& loop, const float* detectorLeft, const float* detectorRight, GateAudio& audio,
                   int numSamples) noexcept
{
    using Vec = typename L::Vec;
    using Scalar = ko::core::simd::ScalarLanes;
    static_assert (gateGroupSize % L::width == 0);

    const Vec levelAttack = L::broadcast (loop.levelAttack);
    const Vec levelRelease = L::broadcast (loop.levelRelease);
    const Vec gainAttack = L::broadcast (loop.gainAttack);
    const Vec gainRelease = L::broadcast (loop.gainRelease);
    const Vec rangeTarget = L::broadcast (loop.rangeDb);
    const Vec rangeGain = L::broadcast (audio.rangeGain);
    const Vec openTarget = L::broadcast (0.0f);
    const float closedBelowDb = loop.rangeDb + closedWithinDb;
    const float openLevel = loop.openLevel;
    const float hysteresisLevel = loop.hysteresisLevel;
    const int holdSamples = loop.holdSamples;

    Vec level = L::broadcast (loop.level);
    Vec gain = L::broadcast (loop.gainDb);
    Vec lowest = L::broadcast (0.0f);
    float tailLowest = 0.0f;
    auto state = loop.state;
    int holdLeft = loop.holdLeft;

    // A local copy, so that the loop keeps the rings' positions in registers; handed back at the end.
    GateAudio target = audio;

    int i = 0;
    int groupStart = 0;
    int groupEnd = 0;
    float groupPeak[gateGroupSize];
    float groupDb[gateGroupSize];

    const bool rangeBelowUnity = loop.rangeDb < unityFromDb;

    // The detector inputs of the samples from groupStart to groupEnd, max (|left|, |right|): whole
    // vectors for a whole group, otherwise one at a time.
    const auto peaksOfGroup = [&]() __attribute__ ((always_inline))
    {
        const float* const detectedLeft = detectorLeft + groupStart;
        const float* const detectedRight = detectorRight + groupStart;

        if (groupEnd - groupStart == gateGroupSize)
        {
            for (int s = 0; s < gateGroupSize; s += L::width)
                L::store (groupPeak + s,
                          L::max (L::abs (L::load (detectedLeft + s)), L::abs (L::load (detectedRight + s))));
        }
        else
        {
            for (int s = 0; s < groupEnd - groupStart; ++s)
                groupPeak[s] = Scalar::max (Scalar::abs (detectedLeft[s]), Scalar::abs (detectedRight[s]));
        }
    };

    // Their gains applied, likewise; one at a time gives the same numbers.
    const auto applyGroup = [&]() __attribute__ ((always_inline))
    {
        if (groupEnd - groupStart == gateGroupSize)
        {
            for (int s = 0; s < gateGroupSize; s += L::width)
                applyGains<L, withinRange> (target, groupStart + s, L::load (groupDb + s), rangeTarget, rangeGain,
                                            rangeBelowUnity, lowest);
        }
        else
        {
            for (int s = 0; s < groupEnd - groupStart; ++s)
                applyGains<Scalar, withinRange> (target, groupStart + s, groupDb[s], loop.rangeDb, audio.rangeGain,
                                                 rangeBelowUnity, tailLowest);
        }
    };

    // The detector's step on sample i; returns the new level.
    const auto detect = [&]
    {
        const Vec peak = L::loadFirst (groupPeak + (i - groupStart));
        const Vec difference = L::sub (level, peak);
        const Vec attacked = L::mulAdd (levelAttack, difference, peak);
        const Vec released = L::mulAdd (levelRelease, difference, peak);
        level = L::select (negativeLanes<L> (difference), attacked, released);
        return L::first (level);
    };

    // The gain envelope's step on sample i toward 0 dB (opening) or the range, then on to the next
    // sample.
    const auto advance = [&] (bool opening)
    {
        const Vec goal = opening ? openTarget : rangeTarget;

        if constexpr (withinRange)
            gain = L::mulAdd (opening ? gainAttack : gainRelease, L::sub (gain, goal), goal);
        else
            gain = ko::core::simd::onePoleStep<L> (gain, goal, gainAttack, gainRelease);

        L::storeFirst (groupDb + (i - groupStart), gain);
        ++i;
    };

    // The step of sample i that keeps the state, or that enters the next one (the hold with its
    // samples counted afresh); each says whether the state changed.
    const auto keep = [&] (bool opening)
    {
        advance (opening);
        return false;
    };

    const auto enter = [&] (GateState next, bool opening)
    {
        state = next;
        advance (opening);
        return true;
    };

    const auto startHold = [&]
    {
        holdLeft = holdSamples;
        return enter (GateState::Hold, true);
    };

    // One loop per state, left on the sample that changes it or at the group's end: the test in
    // each loop is the only branch, taken once per change. sample () steps one sample and says
    // whether the state changed.
    const auto stay = [&] (auto&& sample)
    {
        while (i < groupEnd && !sample())
        {
        }
    };

    // The level tests are those of DetectorThresholds (above the threshold: at least openLevel;
    // below the hysteresis threshold: not at least hysteresisLevel); the gain tests read the gain
    // before the sample's step.
    while (i < numSamples)
    {
        groupStart = i;
        groupEnd = std::min (i + gateGroupSize, numSamples);
        peaksOfGroup();

        while (i < groupEnd)
        {
            switch (state)
            {
                case GateState::Closed:
                    stay ([&] { return detect() >= openLevel ? enter (GateState::Attack, true) : keep (false); });
                    break;

                case GateState::Attack:
                    stay (
                        [&]
                        {
                            const float e = detect();

                            if (L::first (gain) > openGainDb)
                                return enter (GateState::Open, true);

                            if (!(e >= hysteresisLevel))
                                return startHold();

                            return keep (true);
                        });
                    break;

                case GateState::Open:
                    stay (
                        [&]
                        {
                            if (!(detect() >= hysteresisLevel))
                                return startHold();

                            return keep (true);
                        });
                    break;

                case GateState::Hold:
                    stay (
                        [&]
                        {
                            if (detect() >= openLevel)
                                return enter (GateState::Open, true);

                            if (--holdLeft <= 0)
                                return enter (GateState::Release, false);

                            return keep (true);
                        });
                    break;

                case GateState::Release:
                    stay (
                        [&]
                        {
                            if (detect() >= openLevel)
                                return enter (GateState::Attack, true);

                            if (L::first (gain) <= closedBelowDb)
                                return enter (GateState::Closed, false);

                            return keep (false);
                        });
                    break;
            }
        }

        applyGroup();
    }

    loop.level = L::first (level);
    loop.gainDb = L::first (gain);
    loop.state = state;
    loop.holdLeft = holdLeft;
    audio = target;

    return std::min (L::lowest (lowest), tailLowest);
}

/** GateKernel on lane type L. Both envelopes attack while their target is above them (the
    detector, and the gain envelope with attackWhenFalling false) and step without a branch on the
    audio; the state machine branches only when the gate changes state. */
template <typename L>
float runGateOn (GateLoop& loop, const float* detectorLeft, const float* detectorRight, GateAudio& audio,
                 int numSamples) noexcept
{
    const bool withinRange = loop.rangeDb <= 0.0f && loop.gainDb >= loop.rangeDb && loop.gainDb <= 0.0f;

    return withinRange ? runGateWith<L, true> (loop, detectorLeft, detectorRight, audio, numSamples)
                       : runGateWith<L, false> (loop, detectorLeft, detectorRight, audio, numSamples);
}

} // namespace ko::plugins::kogate

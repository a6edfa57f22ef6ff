#pragma once

#include "GateState.h"

namespace ko::plugins::kogate
{

/** The gain in dB above which an opening gate counts as open. */
constexpr float openGainDb = -0.1f;

/** How close to the range, in dB, a closing gate's gain must come to count as closed. */
constexpr float closedWithinDb = 0.5f;

/** What the gate's per-sample loop carries from one stretch to the next, and what it reads. */
struct GateLoop
{
    /** The detector's level, the gain in dB, the state machine's state and its hold samples left. */
    float level;
    float gainDb;
    GateState state;
    int holdLeft;

    /** The detector's and the gain envelope's coefficients (both attack while rising). */
    float levelAttack;
    float levelRelease;
    float gainAttack;
    float gainRelease;

    /** The gain while closed, in dB, and the hold length in samples. */
    float rangeDb;
    int holdSamples;

    /** The lowest detector level that opens, and the lowest that is not below the hysteresis
        threshold (DetectorThresholds). */
    float openLevel;
    float hysteresisLevel;
};

/** Steps the detector on max (|left|, |right|), the state machine and the gain envelope over n
    samples, writes each sample's gain in dB and returns the lowest (0 or below). Every version
    rounds exactly as Ballistics' step does. */
using StateMachineLoop = float (*) (GateLoop& loop, const float* detectorLeft, const float* detectorRight,
                                    float* gainsDb, int numSamples) noexcept;

/** The loop at the active level (SimdLevel.h): plain floats at the plain level, lane 0 of an SSE
    register above it. The AVX encoding has no version of its own: its blend takes three
    micro-operations where SSE4.1's takes one, and the loop is no wider. */
StateMachineLoop stateMachineLoop() noexcept;

} // namespace ko::plugins::kogate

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

/** One channel of the lookahead, as the loop carries it: the ring (null: no delay) and its
    read-and-write position. */
struct LookaheadRing
{
    float* ring;
    int position;
};

/** The audio a stretch of the gate's loop gains, in place: channel 0 and, unless right is null,
    channel 1, each through its lookahead ring, which the loop moves on. */
struct GateAudio
{
    float* left;
    float* right;

    /** The rings of DelayLine and their shared length; each channel keeps its own position. */
    LookaheadRing leftRing;
    LookaheadRing rightRing;
    int ringLength;

    /** The exact linear factor of GateLoop::rangeDb, which a closed gate applies for seconds on end. */
    float rangeGain;
};

/** Steps the detector on max (|left|, |right|), the state machine and the gain envelope over n
    samples, and applies each sample's gain, as a linear factor, to the audio leaving the
    lookahead; returns the lowest gain in dB (0 or below). Every version rounds exactly as
    Ballistics' step does and converts the gains as fastDbToGain does.

    The detector input may be the audio itself: each sample is read before its gain is applied. */
using GateKernel = float (*) (GateLoop& loop, const float* detectorLeft, const float* detectorRight, GateAudio& audio,
                              int numSamples) noexcept;

/** The loop at the active level (SimdLevel.h): plain floats at the plain level, lane 0 of an SSE
    register above it, with the conversions and the lookahead in SSE vectors. The AVX encoding has
    no version of its own: its blend takes three micro-operations where SSE4.1's takes one, on the
    recursions that set the loop's pace. */
GateKernel gateKernel() noexcept;

class DelayLine;

/** gateKernel() on numSamples samples of left and right (right null for a mono block), in place,
    through the rings of lookahead, whose positions it moves on; rangeGain is the exact factor of
    loop.rangeDb. Returns the lowest gain in dB. */
float runGate (GateLoop& loop, const float* detectorLeft, const float* detectorRight, float* left, float* right,
               DelayLine& lookahead, float rangeGain, int numSamples) noexcept;

} // namespace ko::plugins::kogate

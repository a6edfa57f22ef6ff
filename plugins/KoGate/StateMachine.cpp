/*
 * Picks the gate loop for the active SIMD level and runs it in place on one stretch of audio,
 * through the lookahead's rings. runGate passes each channel's ring and position to the loop in a
 * GateAudio, then writes back the positions the loop moved, so the next stretch resumes where this
 * one stopped.
 */
#include "StateMachine.h"

#include "DelayLine.h"
#include "StateMachineLoop.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/SimdLevel.h"

namespace ko::plugins::kogate
{

GateKernel gateKernel() noexcept
{
    using ko::core::simd::Level;

    if (ko::core::simd::activeLevel() == Level::scalar)
        return runGateOn<ko::core::simd::ScalarLanes>;

    return runGateOn<ko::core::simd::RegisterLanes>;
}

float runGate (GateLoop& loop, const float* detectorLeft, const float* detectorRight, float* left, float* right,
               DelayLine& lookahead, float rangeGain, int numSamples) noexcept
{
    GateAudio audio { left,
                      right,
                      { lookahead.ringOf (0), lookahead.positionOf (0) },
                      { lookahead.ringOf (1), lookahead.positionOf (1) },
                      lookahead.length,
                      rangeGain };

    // The kernel is chosen afresh on each call, from the level active at that moment.
    const float lowest = gateKernel() (loop, detectorLeft, detectorRight, audio, numSamples);

    // For a mono block the right ring's position comes back unchanged, because the loop touches
    // that ring only when right is not null.
    lookahead.setPosition (0, audio.leftRing.position);
    lookahead.setPosition (1, audio.rightRing.position);
    return lowest;
}

} // namespace ko::plugins::kogate

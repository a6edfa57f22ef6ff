#include "Processor.h"

#include "Parameters.h"
#include "core/RawParameterValue.h"
#include "core/dsp/AtomicExtremes.h"
#include "core/dsp/Decibels.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/OnePoleLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ko::plugins::kogate
{
namespace
{
/** The lookahead: 1.5 ms, rounded to whole samples with halves away from zero. */
int lookaheadFor (double sampleRate) noexcept
{
    return static_cast<int> (std::lround (sampleRate * 0.0015));
}

/** The hold time in whole samples, halves away from zero, at least 0. */
int holdSamplesFor (float holdMs, double sampleRate) noexcept
{
    const double samples = std::round (static_cast<double> (holdMs) * 0.001 * sampleRate);
    return static_cast<int> (std::clamp (samples, 0.0, static_cast<double> (std::numeric_limits<int>::max())));
}

/** The gain in dB above which an opening gate counts as open. */
constexpr float openGainDb = -0.1f;

/** How close to the range, in dB, a closing gate's gain must come to count as closed. */
constexpr float closedWithinDb = 0.5f;

/** The smallest move of the gain, in dB, that recomputes its linear factor. */
constexpr float gainResolutionDb = 0.001f;

} // namespace

Processor::Processor()
    : ProcessorBase ({ "KoGate", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    thresholdValue = ko::core::rawParameterValue (apvts, "threshold");
    attackValue = ko::core::rawParameterValue (apvts, "attack");
    holdValue = ko::core::rawParameterValue (apvts, "hold");
    releaseValue = ko::core::rawParameterValue (apvts, "release");
    rangeValue = ko::core::rawParameterValue (apvts, "range");
    scHpfValue = ko::core::rawParameterValue (apvts, "scHpf");
}

Processor::~Processor() = default;

void Processor::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    detectorHighPass.prepare (sampleRate, scHpfValue->load (std::memory_order_relaxed));
    detector.prepare (sampleRate, false, 0.1f, 2.0f);

    // The gate starts closed: its gain at the range.
    const float rangeDb = rangeValue->load (std::memory_order_relaxed);
    gainEnvelope.prepare (sampleRate, false, attackValue->load (std::memory_order_relaxed),
                          releaseValue->load (std::memory_order_relaxed), rangeDb);
    resetGate (rangeDb);

    lookaheadSamples = lookaheadFor (sampleRate);
    lookahead.prepare (2, lookaheadSamples);
    smoothBypass.prepare (sampleRate, 2, lookaheadSamples, maximumBlockSize);

    // JUCE tells the host only when the value differs from the one already reported.
    setLatencySamples (lookaheadSamples);
}

void Processor::process (juce::AudioBuffer<float>& buffer)
{
    inputMeter.measure (buffer);
    smoothBypass.pushDry (buffer);

    const auto settings = beginBlock();
    recoverFromNonFinite (settings.rangeDb);

    const int numSamples = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() > 1;
    float* const left = buffer.getWritePointer (0);
    float* const right = stereo ? buffer.getWritePointer (1) : left;

    float lowestGainDb = 0.0f;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        lowestGainDb = std::min (lowestGainDb, gateChunk (left + start, right + start, stereo, n, settings));
    }

    ko::core::lowerTo (minGainDb[0], lowestGainDb);
    ko::core::lowerTo (minGainDb[1], lowestGainDb);

    outputMeter.measure (buffer);
    smoothBypass.mix (buffer, isBypassed());
}

Processor::BlockSettings Processor::beginBlock() noexcept
{
    const float thresholdDb = thresholdValue->load (std::memory_order_relaxed);
    const float attackMs = attackValue->load (std::memory_order_relaxed);
    const float holdMs = holdValue->load (std::memory_order_relaxed);
    const float releaseMs = releaseValue->load (std::memory_order_relaxed);
    const float rangeDb = rangeValue->load (std::memory_order_relaxed);
    const float scHpf = scHpfValue->load (std::memory_order_relaxed);

    gainEnvelope.setTimes (attackMs, releaseMs);

    detectorHighPass.beginBlock (scHpf);
    thresholds.setThreshold (thresholdDb);

    return { rangeDb, holdSamplesFor (holdMs, sampleRate) };
}

void Processor::recoverFromNonFinite (float rangeDb) noexcept
{
    // A NaN or an infinity in the input sticks in every recursive state it reaches. The detector
    // and the envelope then start afresh, closed as after prepare(), and the lookahead forgets the
    // bad samples it still holds, so the block after a burst is finite again.
    const bool filterReset = detectorHighPass.resetIfNonFinite();
    const bool detectorReset = detector.resetIfNonFinite();
    const bool envelopeReset = gainEnvelope.resetIfNonFinite (rangeDb);

    if (filterReset || detectorReset || envelopeReset)
        resetGate (rangeDb);

    lookahead.resetIfNonFinite();
}

void Processor::resetGate (float rangeDb) noexcept
{
    gainEnvelope.state = rangeDb;
    gateState = GateState::Closed;
    holdCounter = 0;
    lastGainDb = 1.0e6f;
    lastGainLinear = 1.0f;
}

float Processor::gateChunk (float* left, float* right, bool stereo, int numSamples,
                            const BlockSettings& settings) noexcept
{
    float detectorLeft[chunkSize];
    float detectorRight[chunkSize];
    float gains[chunkSize];

    const auto heard =
        detectorHighPass.process (left, stereo ? right : nullptr, detectorLeft, detectorRight, numSamples);
    const float lowestGainDb = computeGains (heard.left, heard.right, gains, numSamples, settings);

    // Only the audio passes through the lookahead; the detector has seen it as it arrived.
    lookahead.processBlock (0, left, numSamples);
    juce::FloatVectorOperations::multiply (left, gains, numSamples);

    if (stereo)
    {
        lookahead.processBlock (1, right, numSamples);
        juce::FloatVectorOperations::multiply (right, gains, numSamples);
    }

    return lowestGainDb;
}

float Processor::computeGains (const float* detectorLeft, const float* detectorRight, float* gains, int numSamples,
                               const BlockSettings& settings) noexcept
{
    float heldDb[chunkSize];

    const float factorDb = lastGainDb;
    const float lowestGainDb = runStateMachine (detectorLeft, detectorRight, heldDb, numSamples, settings);
    gainsFromHeldDb (heldDb, factorDb, gains, numSamples);
    return lowestGainDb;
}

float Processor::runStateMachine (const float* detectorLeft, const float* detectorRight, float* heldDb, int numSamples,
                                  const BlockSettings& settings) noexcept
{
    // The recursions live in registers for the stretch and are written back at its end. Both
    // envelopes attack while their target is above them (the detector, and the gain envelope with
    // attackWhenFalling false) and step without a branch on the audio; the state machine branches
    // only when the gate changes state.
    using L = ko::core::simd::RegisterLanes;
    using Vec = L::Vec;

    const Vec levelAttack = L::broadcast (detector.envelope.attackCoef);
    const Vec levelRelease = L::broadcast (detector.envelope.releaseCoef);
    const Vec gainAttack = L::broadcast (gainEnvelope.attackCoef);
    const Vec gainRelease = L::broadcast (gainEnvelope.releaseCoef);
    const Vec rangeTarget = L::broadcast (settings.rangeDb);
    const Vec openTarget = L::broadcast (0.0f);
    const Vec resolution = L::broadcast (gainResolutionDb);
    const auto tests = thresholds;
    const float closedBelowDb = settings.rangeDb + closedWithinDb;
    const int holdSamples = settings.holdSamples;

    Vec level = L::broadcast (detector.envelope.state);
    Vec gain = L::broadcast (gainEnvelope.state);
    Vec held = L::broadcast (lastGainDb);
    Vec lowest = L::broadcast (0.0f);
    auto state = gateState;
    int holdLeft = holdCounter;

    for (int i = 0; i < numSamples; ++i)
    {
        const Vec peak = L::max (L::abs (L::loadFirst (detectorLeft + i)), L::abs (L::loadFirst (detectorRight + i)));
        level = ko::core::simd::onePoleStep<L> (level, peak, levelAttack, levelRelease);

        const float e = L::first (level);
        const float g = L::first (gain);
        Vec target = openTarget;

        switch (state)
        {
            case GateState::Closed:
                if (tests.isAbove (e))
                    state = GateState::Attack;
                else
                    target = rangeTarget;
                break;

            case GateState::Attack:
                if (g > openGainDb)
                {
                    state = GateState::Open;
                }
                else if (tests.isBelowHysteresis (e))
                {
                    state = GateState::Hold;
                    holdLeft = holdSamples;
                }
                break;

            case GateState::Open:
                if (tests.isBelowHysteresis (e))
                {
                    state = GateState::Hold;
                    holdLeft = holdSamples;
                }
                break;

            case GateState::Hold:
                if (tests.isAbove (e))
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
                if (tests.isAbove (e))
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

        // A settled gain keeps its factor: the factor is redone only where the held value moves.
        held = L::select (L::greater (L::abs (L::sub (gain, held)), resolution), gain, held);
        L::storeFirst (heldDb + i, held);
    }

    detector.envelope.state = L::first (level);
    gainEnvelope.state = L::first (gain);
    gateState = state;
    holdCounter = holdLeft;
    lastGainDb = L::first (held);

    return L::first (lowest);
}

void Processor::gainsFromHeldDb (const float* heldDb, float factorDb, float* gains, int numSamples) noexcept
{
    // Apart from the state machine, so that the power calls neither interrupt it nor wait on it; a
    // gate resting open or closed makes none. lastGainLinear is the factor of factorDb.
    float factor = lastGainLinear;

    for (int i = 0; i < numSamples; ++i)
    {
        if (heldDb[i] != factorDb)
        {
            factorDb = heldDb[i];
            factor = ko::core::decibels::toGain (factorDb);
        }

        gains[i] = factor;
    }

    lastGainLinear = factor;
}

} // namespace ko::plugins::kogate

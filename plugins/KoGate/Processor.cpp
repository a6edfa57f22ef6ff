#include "Processor.h"

#include "Parameters.h"
#include "StateMachine.h"
#include "core/RawParameterValue.h"
#include "core/dsp/AtomicExtremes.h"
#include "core/dsp/Decibels.h"
#include "core/dsp/simd/CoreKernels.h"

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

/** The detector's fixed times. */
constexpr float detectorAttackMs = 0.1f;
constexpr float detectorReleaseMs = 2.0f;

/** gains[i] = exactGain wherever gainsDb[i] is exactly gainDb: a select the compiler makes a vector
    blend. */
void keepExactAt (float gainDb, float exactGain, const float* __restrict gainsDb, float* __restrict gains,
                  int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float converted = gains[i];
        gains[i] = gainsDb[i] == gainDb ? exactGain : converted;
    }
}

} // namespace

Processor::Processor()
    : ProcessorBase ({ "KoGate", ko::core::buildVersion, 2, false }, createParameterLayout(), createFactoryPresets())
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
    detector.prepare (sampleRate, ko::core::LevelDetector::Mode::peak, detectorAttackMs, detectorReleaseMs);

    // The gate starts closed: its gain at the range.
    const float rangeDb = rangeValue->load (std::memory_order_relaxed);
    gainEnvelope.prepare (sampleRate, ko::core::Ballistics::AttackWhen::rising,
                          attackValue->load (std::memory_order_relaxed), releaseValue->load (std::memory_order_relaxed),
                          rangeDb);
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

    if (rangeDb != rangeGainDb)
    {
        rangeGainDb = rangeDb;
        rangeGain = ko::core::decibels::toGain (rangeDb);
    }

    return { rangeDb, rangeGain, holdSamplesFor (holdMs, sampleRate) };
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
    lookahead.processBlock (0, left, gains, numSamples);

    if (stereo)
        lookahead.processBlock (1, right, gains, numSamples);

    return lowestGainDb;
}

float Processor::computeGains (const float* detectorLeft, const float* detectorRight, float* gains, int numSamples,
                               const BlockSettings& settings) noexcept
{
    float gainsDb[chunkSize];

    const float lowestGainDb = runStateMachine (detectorLeft, detectorRight, gainsDb, numSamples, settings);
    factorsOf (gainsDb, gains, numSamples, settings);
    return lowestGainDb;
}

float Processor::runStateMachine (const float* detectorLeft, const float* detectorRight, float* gainsDb, int numSamples,
                                  const BlockSettings& settings) noexcept
{
    GateLoop loop { detector.envelope.state,
                    gainEnvelope.state,
                    gateState,
                    holdCounter,
                    detector.envelope.attackCoef,
                    detector.envelope.releaseCoef,
                    gainEnvelope.attackCoef,
                    gainEnvelope.releaseCoef,
                    settings.rangeDb,
                    settings.holdSamples,
                    thresholds.openLevel,
                    thresholds.hysteresisLevel };

    const float lowest = stateMachineLoop() (loop, detectorLeft, detectorRight, gainsDb, numSamples);

    detector.envelope.state = loop.level;
    gainEnvelope.state = loop.gainDb;
    gateState = loop.state;
    holdCounter = loop.holdLeft;
    return lowest;
}

void Processor::factorsOf (const float* gainsDb, float* gains, int numSamples, const BlockSettings& settings) noexcept
{
    // One vector pass for the whole stretch, apart from the state machine so that it neither
    // interrupts its recursions nor waits on them. The conversion gives 0 dB as exactly 1; a gate
    // resting closed gets the range's exact factor too, so that what it lets through for seconds
    // on end carries no approximation.
    ko::core::simd::coreKernels().gainsFromDb (gainsDb, gains, numSamples);

    keepExactAt (settings.rangeDb, settings.rangeGain, gainsDb, gains, numSamples);
}

} // namespace ko::plugins::kogate

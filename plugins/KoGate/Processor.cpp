#include "Processor.h"

#include "Parameters.h"
#include "StateMachine.h"
#include "core/RawParameterValue.h"
#include "core/dsp/AtomicExtremes.h"
#include "core/dsp/Decibels.h"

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

} // namespace

Processor::Processor()
    : ProcessorBase (ko::core::shippedPluginInfo ("KoGate"), createParameterLayout(), createFactoryPresets())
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

    const auto settings = readSettings();
    detectorHighPass.prepare (sampleRate, settings.scHpfHz);
    detector.prepare (sampleRate, ko::core::LevelDetector::Mode::peak, detectorAttackMs, detectorReleaseMs);

    // The gate starts closed: its gain at the range.
    gainEnvelope.prepare (sampleRate, ko::core::Ballistics::AttackWhen::rising, settings.attackMs, settings.releaseMs,
                          settings.rangeDb);
    resetGate (settings.rangeDb);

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

    const auto settings = readSettings();
    applySettings (settings);
    recoverFromNonFinite (settings.rangeDb);

    const int numSamples = buffer.getNumSamples();
    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    float lowestGainDb = 0.0f;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        lowestGainDb =
            std::min (lowestGainDb, gateChunk (left + start, right != nullptr ? right + start : nullptr, n, settings));
    }

    ko::core::lowerTo (minGainDb[0], lowestGainDb);
    ko::core::lowerTo (minGainDb[1], lowestGainDb);

    outputMeter.measure (buffer);
    smoothBypass.mix (buffer, isBypassed());
}

Processor::Settings Processor::readSettings() const noexcept
{
    using ko::core::readParameter;
    return { readParameter (thresholdValue),
             readParameter (attackValue),
             holdSamplesFor (readParameter (holdValue), sampleRate),
             readParameter (releaseValue),
             readParameter (rangeValue),
             readParameter (scHpfValue) };
}

void Processor::applySettings (const Settings& settings) noexcept
{
    gainEnvelope.setTimes (settings.attackMs, settings.releaseMs);

    detectorHighPass.beginBlock (settings.scHpfHz);
    thresholds.setThreshold (settings.thresholdDb);

    if (settings.rangeDb != rangeGainDb)
    {
        rangeGainDb = settings.rangeDb;
        rangeGain = ko::core::decibels::toGain (settings.rangeDb);
    }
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

float Processor::gateChunk (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    float detectorLeft[chunkSize];
    float detectorRight[chunkSize];

    // Only the audio passes through the lookahead; the detector hears it as it arrives.
    const auto heard = detectorHighPass.process (left, right, detectorLeft, detectorRight, numSamples);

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

    const float lowest = runGate (loop, heard.left, heard.right, left, right, lookahead, rangeGain, numSamples);

    detector.envelope.state = loop.level;
    gainEnvelope.state = loop.gainDb;
    gateState = loop.state;
    holdCounter = loop.holdLeft;
    return lowest;
}

} // namespace ko::plugins::kogate

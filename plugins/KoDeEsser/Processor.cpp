#include "Processor.h"

#include "Parameters.h"
#include "core/RawParameterValue.h"
#include "core/dsp/AtomicExtremes.h"
#include "core/dsp/Decibels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ko::plugins::kodeesser
{
namespace
{
namespace decibels = ko::core::decibels;

/** The de-esser's fixed curve and times. */
constexpr float ratio = 10.0f;
constexpr float kneeDb = 2.0f;
constexpr float attackMs = 0.5f;
constexpr float releaseMs = 60.0f;
constexpr double listenFadeSeconds = 0.03;

/** How far inside the curve's flat part (below the knee) or its range-limited part a level must
    lie to skip its logarithm. Far more than the rounding of the level conversion, so a skipped
    level is one whose target is known exactly. */
constexpr float quietMarginDb = 0.1f;

float load (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}

/** A level in dB as a linear level, worked out in double precision. */
float levelOf (double levelDb) noexcept
{
    return static_cast<float> (std::pow (10.0, levelDb / 20.0));
}

/** The linear levels between which the curve must be evaluated: below the first the curve gives
    exactly 0 dB (below the knee), above the second it asks for at least the range, so the target
    is -range. Both keep quietMarginDb clear of the exact edges, far more than the rounding of the
    level conversion. With no range every level's target is the same. */
std::pair<float, float> curveBounds (const ko::core::GainComputer& curve, float rangeDb) noexcept
{
    if (!(rangeDb > 0.0f))
        return { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() };

    const double threshold = curve.thresholdDb;
    const double halfKnee = 0.5 * static_cast<double> (curve.kneeDb);
    const double slope = 1.0 / static_cast<double> (curve.ratio) - 1.0;
    const double range = rangeDb;

    // Where the curve reaches -range: on the straight part, or inside the quadratic knee.
    const double clampOver =
        range >= -slope * halfKnee ? range / -slope : std::sqrt (4.0 * halfKnee * range / -slope) - halfKnee;

    // Near the -120 dB floor a level's dB value no longer follows the level: evaluate them all.
    const double quietDb = threshold - halfKnee - quietMarginDb;
    const float quietLevel = quietDb > decibels::floorDb ? levelOf (quietDb) : 0.0f;
    const float loudLevel = levelOf (threshold + clampOver + quietMarginDb);

    return { quietLevel, loudLevel };
}
} // namespace

Processor::Processor()
    : ProcessorBase ({ "KoDeEsser", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    freqValue = ko::core::rawParameterValue (apvts, "freq");
    thresholdValue = ko::core::rawParameterValue (apvts, "threshold");
    rangeValue = ko::core::rawParameterValue (apvts, "range");
    listenValue = ko::core::rawParameterValue (apvts, "listen");
}

Processor::~Processor() = default;

void Processor::prepare (double sampleRate, int maximumBlockSize)
{
    splitter.prepare (sampleRate);
    splitter.reset();
    splitter.setFrequency (load (freqValue));

    detector.prepare (sampleRate, true, attackMs, releaseMs);
    gainEnvelope.prepare (sampleRate, true, attackMs, releaseMs, 0.0f);

    listenRamp.reset (sampleRate, listenFadeSeconds);
    listenRamp.setCurrentAndTargetValue (load (listenValue) > 0.5f ? 1.0f : 0.0f);

    smoothBypass.prepare (sampleRate, 2, 0, maximumBlockSize);
    const auto blockCapacity = static_cast<std::size_t> (std::max (maximumBlockSize, 1));
    bands.assign (4 * blockCapacity, 0.0f);
    highBandGains.assign (blockCapacity, 1.0f);
    lowBandWeights.assign (blockCapacity, 1.0f);

    setLatencySamples (0);
}

void Processor::process (juce::AudioBuffer<float>& buffer)
{
    // The base calls process only once prepared, which sizes the work space.
    if (highBandGains.empty())
        return;

    inputMeter.measure (buffer);
    smoothBypass.pushDry (buffer);

    const auto settings = readParameters();
    recoverFromNonFinite();

    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const int numSamples = buffer.getNumSamples();
    const auto chunkSize = static_cast<int> (highBandGains.size());
    float blockMin = 0.0f;

    // The base never hands more than the prepared block size; chunks only guard the work space.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        float* const chunkRight = right != nullptr ? right + start : nullptr;

        splitter.split (left + start, chunkRight, bands.data(), n);
        blockMin = std::min (blockMin, computeGains (settings, n));
        fillLowBandWeights (n);
        sumBands (left + start, chunkRight, n);
    }

    ko::core::lowerTo (minGainDb[0], blockMin);
    ko::core::lowerTo (minGainDb[1], blockMin);

    outputMeter.measure (buffer);
    smoothBypass.mix (buffer, isBypassed());
}

Processor::BlockSettings Processor::readParameters() noexcept
{
    splitter.setFrequency (load (freqValue));

    gainComputer.thresholdDb = load (thresholdValue);
    gainComputer.ratio = ratio;
    gainComputer.kneeDb = kneeDb;

    listenRamp.setTargetValue (load (listenValue) > 0.5f ? 1.0f : 0.0f);

    const float rangeDb = load (rangeValue);
    const auto bounds = curveBounds (gainComputer, rangeDb);
    return { rangeDb, bounds.first, bounds.second, std::max (-rangeDb, 0.0f), -rangeDb };
}

void Processor::recoverFromNonFinite() noexcept
{
    splitter.resetIfNonFinite();
    detector.resetIfNonFinite();
    gainEnvelope.resetIfNonFinite (0.0f);
}

float Processor::computeGains (const BlockSettings& settings, int numSamples) noexcept
{
    // Without a right channel the bands' right values repeat the left ones, as detection wants.
    const float* const frames = bands.data();
    float* const gains = highBandGains.data();

    // Local copies keep the states in registers: the stores to gains could otherwise alias them.
    // The curve's ratio and knee are spelled out as the constants they are, so that the compiler
    // folds the curve's fixed terms (the knee's kind, 1 / ratio) out of the loop.
    auto levelDetector = detector;
    auto envelope = gainEnvelope;
    const ko::core::GainComputer curve { gainComputer.thresholdDb, ratio, kneeDb };

    float blockMin = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float level = levelDetector.process (frames[4 * i + 2], frames[4 * i + 3]);
        const float gainDb = envelope.process (settings.targetFor (level, curve));
        blockMin = std::min (blockMin, gainDb);
        gains[i] = gainDb;
    }

    // A gain that holds still needs no new power (NaN never equals itself, so it is redone).
    float heldGainDb = std::numeric_limits<float>::quiet_NaN();
    float gain = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        if (gains[i] != heldGainDb)
        {
            heldGainDb = gains[i];
            gain = decibels::toGain (heldGainDb);
        }

        gains[i] = gain;
    }

    detector = levelDetector;
    gainEnvelope = envelope;
    return blockMin;
}

void Processor::fillLowBandWeights (int numSamples) noexcept
{
    float* const weights = lowBandWeights.data();

    if (!listenRamp.isSmoothing())
    {
        std::fill_n (weights, numSamples, 1.0f - listenRamp.getTargetValue());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        weights[i] = 1.0f - listenRamp.getNextValue();
}

void Processor::sumBands (float* left, float* right, int numSamples) noexcept
{
    const float* const frames = bands.data();
    const float* const gains = highBandGains.data();
    const float* const weights = lowBandWeights.data();

    for (int i = 0; i < numSamples; ++i)
        left[i] = gains[i] * frames[4 * i + 2] + weights[i] * frames[4 * i];

    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            right[i] = gains[i] * frames[4 * i + 3] + weights[i] * frames[4 * i + 1];
}

} // namespace ko::plugins::kodeesser

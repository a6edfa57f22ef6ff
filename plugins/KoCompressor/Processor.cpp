#include "Processor.h"

#include "Envelopes.h"
#include "Parameters.h"
#include "core/RawParameterValue.h"
#include "core/dsp/AtomicExtremes.h"
#include "core/dsp/Decibels.h"

#include <algorithm>
#include <cmath>

namespace ko::plugins::kocompressor
{
namespace
{
using ko::core::Ballistics;
using ko::core::LevelDetector;

/** The detectors' fixed times. */
constexpr float peakAttackMs = 0.5f;
constexpr float peakReleaseMs = 50.0f;
constexpr float rmsAttackMs = 5.0f;
constexpr float rmsReleaseMs = 200.0f;

/** The sample loop works through a block in pieces of this many samples, with its intermediate
    signals (detector input, gain curve, envelope) in arrays on the stack. */
constexpr int chunkSize = 256;

/** How far below the knee, in dB, a detector level must lie for the gain loop to skip the curve:
    far more than the error of the fast level conversion. */
constexpr float kneeMarginDb = 0.01f;

/** The linear level below which the curve gives 0 dB for sure. */
float levelBelowKnee (float thresholdDb) noexcept
{
    return static_cast<float> (std::pow (10.0, (thresholdDb - 0.5 * kneeDb - kneeMarginDb) / 20.0));
}

/** Length of the make-up and mix ramps. */
constexpr double rampSeconds = 0.03;

/** start and the n values folded by pick (std::min or std::max) in four lanes, which gives the same
    result in any order for these values, so the loop vectorises. */
template <typename Pick>
float foldInLanes (const float* values, int n, float start, Pick pick) noexcept
{
    float lane[4] = { start, start, start, start };
    int i = 0;

    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            lane[j] = pick (lane[j], values[i + j]);

    for (; i < n; ++i)
        lane[0] = pick (lane[0], values[i]);

    return pick (pick (lane[0], lane[1]), pick (lane[2], lane[3]));
}

/** The lowest of start and the n values. */
float lowestOf (const float* values, int n, float start) noexcept
{
    return foldInLanes (values, n, start, [] (float a, float b) { return std::min (a, b); });
}

/** out = gain x out x mix + (1 - mix) x dry, for a steady mix. */
void mixInto (float* out, const float* gain, float mix, const float* dry, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = gain[i] * out[i] * mix + (1.0f - mix) * dry[i];
}

/** The fast and the slow envelope's release time for a release parameter. */
float fastReleaseMs (float releaseMs) noexcept
{
    return std::clamp (0.5f * releaseMs, 20.0f, 2000.0f);
}

float slowReleaseMs (float releaseMs) noexcept
{
    return std::clamp (3.0f * releaseMs, 20.0f, 2000.0f);
}
} // namespace

Processor::Processor()
    : ProcessorBase (ko::core::shippedPluginInfo ("KoCompressor"), createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    thresholdValue = ko::core::rawParameterValue (apvts, "threshold");
    ratioValue = ko::core::rawParameterValue (apvts, "ratio");
    attackValue = ko::core::rawParameterValue (apvts, "attack");
    releaseValue = ko::core::rawParameterValue (apvts, "release");
    makeupValue = ko::core::rawParameterValue (apvts, "makeup");
    autoMakeupValue = ko::core::rawParameterValue (apvts, "autoMakeup");
    mixValue = ko::core::rawParameterValue (apvts, "mix");
    scHpfValue = ko::core::rawParameterValue (apvts, "scHpf");
}

Processor::~Processor() = default;

Processor::Settings Processor::readSettings() const noexcept
{
    using ko::core::readParameter;
    return { readParameter (thresholdValue), readParameter (ratioValue),
             readParameter (attackValue),    readParameter (releaseValue),
             readParameter (makeupValue),    readParameter (mixValue),
             readParameter (scHpfValue),     readParameter (autoMakeupValue) > 0.5f };
}

float Processor::makeupDb (const Settings& settings) noexcept
{
    const float ratio = std::max (settings.ratio, 1.0f);
    const float automatic = settings.autoMakeup ? (1.0f - 1.0f / ratio) * settings.thresholdDb * 0.5f : 0.0f;
    return settings.makeupDb - automatic;
}

float Processor::makeupFactor (const Settings& settings) noexcept
{
    // The power is worked out again only when the make-up in dB moved.
    const float db = makeupDb (settings);

    if (db != makeupFactorDb)
    {
        makeupFactorDb = db;
        makeupFactorGain = ko::core::decibels::toGain (db);
    }

    return makeupFactorGain;
}

void Processor::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto settings = readSettings();

    detectorHighPass.prepare (sampleRate, settings.scHpfHz);

    const auto deepening = Ballistics::AttackWhen::falling;
    fastEnvelope.prepare (sampleRate, deepening, settings.attackMs, fastReleaseMs (settings.releaseMs));
    slowEnvelope.prepare (sampleRate, deepening, settings.attackMs, slowReleaseMs (settings.releaseMs));
    peakDetector.prepare (sampleRate, LevelDetector::Mode::peak, peakAttackMs, peakReleaseMs);
    rmsDetector.prepare (sampleRate, LevelDetector::Mode::rms, rmsAttackMs, rmsReleaseMs);

    makeupGain.reset (sampleRate, rampSeconds);
    makeupGain.setCurrentAndTargetValue (makeupFactor (settings));
    mixAmount.reset (sampleRate, rampSeconds);
    mixAmount.setCurrentAndTargetValue (settings.mix * 0.01f);

    if (mixDryBuffer.getNumChannels() != 2 || mixDryBuffer.getNumSamples() != maximumBlockSize)
        mixDryBuffer.setSize (2, maximumBlockSize);

    smoothBypass.prepare (sampleRate, 2, 0, maximumBlockSize);
    setLatencySamples (0);
}

void Processor::setEnvelopeTimes (const Settings& settings) noexcept
{
    fastEnvelope.setTimes (settings.attackMs, fastReleaseMs (settings.releaseMs));
    slowEnvelope.setTimes (settings.attackMs, slowReleaseMs (settings.releaseMs));
}

void Processor::recoverFromNonFinite() noexcept
{
    // A NaN or infinity in the input would otherwise stay in these recursions for good.
    detectorHighPass.resetIfNonFinite();
    peakDetector.resetIfNonFinite();
    rmsDetector.resetIfNonFinite();
    fastEnvelope.resetIfNonFinite();
    slowEnvelope.resetIfNonFinite();
}

void Processor::process (juce::AudioBuffer<float>& buffer)
{
    inputMeter.measure (buffer);
    smoothBypass.pushDry (buffer);

    const auto settings = readSettings();
    blockCurve.curve = staticCurve (settings.thresholdDb, settings.ratio);

    if (settings.thresholdDb != belowKneeThresholdDb)
    {
        belowKneeThresholdDb = settings.thresholdDb;
        blockCurve.levelBelowKnee = levelBelowKnee (settings.thresholdDb);
    }

    setEnvelopeTimes (settings);
    detectorHighPass.beginBlock (settings.scHpfHz);

    makeupGain.setTargetValue (makeupFactor (settings));
    mixAmount.setTargetValue (settings.mix * 0.01f);

    recoverFromNonFinite();

    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();

    // The dry copy is read only while a ramp runs or the mix is below 1.
    if (mixAmount.isSmoothing() || makeupGain.isSmoothing() || mixAmount.getCurrentValue() != 1.0f)
        for (int ch = 0; ch < numChannels; ++ch)
            mixDryBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    float blockMin = 0.0f;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        processChunk (left + start, right != nullptr ? right + start : nullptr, start, n, blockMin);
    }

    // Only an infinite input can drive the gain to minus infinity; the meters never show that.
    if (std::isfinite (blockMin))
    {
        ko::core::lowerTo (minGainDb[0], blockMin);
        ko::core::lowerTo (minGainDb[1], blockMin);
    }

    outputMeter.measure (buffer);
    smoothBypass.mix (buffer, isBypassed());
}

void Processor::processChunk (float* left, float* right, int start, int numSamples, float& blockMin) noexcept
{
    float detectorLeft[chunkSize];
    float detectorRight[chunkSize];
    float rows[4 * chunkSize];
    float gainDb[chunkSize];
    float gain[chunkSize];

    const auto heard = detectorHighPass.process (left, right, detectorLeft, detectorRight, numSamples);

    // The four recursions side by side: LevelDetector's and Ballistics' coefficients and states,
    // stepped by the gain loop with each one's own direction rule.
    EnvelopeSet set;
    ko::core::Ballistics* const envelopes[] { &peakDetector.envelope, &rmsDetector.envelope, &fastEnvelope,
                                              &slowEnvelope };

    for (int lane = 0; lane < 4; ++lane)
    {
        set.state[lane] = envelopes[lane]->state;
        set.attackCoef[lane] = envelopes[lane]->attackCoef;
        set.releaseCoef[lane] = envelopes[lane]->releaseCoef;
    }

    gainLoop() (heard.left, heard.right, blockCurve, set, rows, gainDb, gain, numSamples);

    for (int lane = 0; lane < 4; ++lane)
        envelopes[lane]->state = set.state[lane];

    blockMin = lowestOf (gainDb, numSamples, blockMin);
    applyGain (left, right, start, gain, numSamples);
}

void Processor::applyGain (float* left, float* right, int start, float* gain, int numSamples) noexcept
{
    const float* dryLeft = mixDryBuffer.getReadPointer (0, start);
    const float* dryRight = right != nullptr ? mixDryBuffer.getReadPointer (1, start) : dryLeft;

    // g x mk x x x m + (1 - m) x dry, with g x mk worked out once for both channels.
    if (!makeupGain.isSmoothing() && !mixAmount.isSmoothing())
    {
        const float makeup = makeupGain.getCurrentValue();
        const float mix = mixAmount.getCurrentValue();

        if (mix == 1.0f)
        {
            // All wet: the dry term is (1 - 1) x dry, nothing.
            for (int i = 0; i < numSamples; ++i)
                left[i] *= gain[i] * makeup;

            if (right != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    right[i] *= gain[i] * makeup;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                gain[i] *= makeup;

            mixInto (left, gain, mix, dryLeft, numSamples);

            if (right != nullptr)
                mixInto (right, gain, mix, dryRight, numSamples);
        }

        return;
    }

    // A ramp is running: one step of each smoother per sample, shared by both channels.
    float mix[chunkSize];

    for (int i = 0; i < numSamples; ++i)
    {
        gain[i] *= makeupGain.getNextValue();
        mix[i] = mixAmount.getNextValue();
    }

    for (int i = 0; i < numSamples; ++i)
        left[i] = gain[i] * left[i] * mix[i] + (1.0f - mix[i]) * dryLeft[i];

    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            right[i] = gain[i] * right[i] * mix[i] + (1.0f - mix[i]) * dryRight[i];
}

} // namespace ko::plugins::kocompressor

#include "Processor.h"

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
using ko::core::LevelDetector;

/** The sample loop works through a block in pieces of this many samples, with its intermediate
    signals (detector input, gain curve, envelope) in arrays on the stack. */
constexpr int chunkSize = 256;

/** Length of the make-up and mix ramps. */
constexpr double rampSeconds = 0.03;

/** The lowest of start and the n values (min in four lanes, which gives the same result in any
    order for these values, so the loop vectorises). */
float lowestOf (const float* values, int n, float start) noexcept
{
    float lane[4] = { start, start, start, start };
    int i = 0;

    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            lane[j] = std::min (lane[j], values[i + j]);

    for (; i < n; ++i)
        lane[0] = std::min (lane[0], values[i]);

    return std::min (std::min (lane[0], lane[1]), std::min (lane[2], lane[3]));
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
    : ProcessorBase ({ "KoCompressor", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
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
    return { thresholdValue->load(), ratioValue->load(), attackValue->load(), releaseValue->load(),
             makeupValue->load(),    mixValue->load(),   scHpfValue->load(),  autoMakeupValue->load() > 0.5f };
}

float Processor::makeupFactor (const Settings& settings) noexcept
{
    const float ratio = std::max (settings.ratio, 1.0f);
    const float automatic = settings.autoMakeup ? (1.0f - 1.0f / ratio) * settings.thresholdDb * 0.5f : 0.0f;
    const float makeupDb = settings.makeupDb - automatic;

    return ko::core::decibels::toGain (makeupDb);
}

void Processor::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto settings = readSettings();

    detectorHighPass.prepare (sampleRate, settings.scHpfHz);

    fastEnvelope.prepare (sampleRate, true, settings.attackMs, fastReleaseMs (settings.releaseMs), 0.0f);
    slowEnvelope.prepare (sampleRate, true, settings.attackMs, slowReleaseMs (settings.releaseMs), 0.0f);
    peakDetector.prepare (sampleRate, false, 0.5f, 50.0f);
    rmsDetector.prepare (sampleRate, true, 5.0f, 200.0f);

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
    gainComputer = staticCurve (settings.thresholdDb, settings.ratio);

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
    float gainDb[chunkSize];

    const auto heard = detectorHighPass.process (left, right, detectorLeft, detectorRight, numSamples);

    staticGain (heard.left, heard.right, gainDb, numSamples);
    gainEnvelope (heard.left, heard.right, gainDb, numSamples);
    blockMin = lowestOf (gainDb, numSamples, blockMin);
    applyGain (left, right, start, gainDb, numSamples);
}

void Processor::staticGain (const float* detectorLeft, const float* detectorRight, float* gainDb,
                            int numSamples) const noexcept
{
    // The knee spelled out as the constant it is, so that the compiler folds the knee's kind out of
    // the vector loop.
    const ko::core::GainComputer curve { gainComputer.thresholdDb, gainComputer.ratio, kneeDb };

    for (int i = 0; i < numSamples; ++i)
        gainDb[i] = curve.gainDb (
            ko::core::decibels::fastFromLevel (LevelDetector::peakOf (detectorLeft[i], detectorRight[i])));
}

void Processor::gainEnvelope (const float* detectorLeft, const float* detectorRight, float* gainDb,
                              int numSamples) noexcept
{
    float peakLevel[chunkSize];
    float rmsLevel[chunkSize];
    float fastGain[chunkSize];
    float slowGain[chunkSize];

    // The four recursions side by side, each waiting only on its own previous step: the steps of
    // LevelDetector::process and Ballistics::process with each direction rule fixed for the block,
    // on copies of the envelopes so that their states and coefficients stay in registers.
    const auto peakBallistics = peakDetector.envelope;
    const auto rmsBallistics = rmsDetector.envelope;
    const auto fastBallistics = fastEnvelope;
    const auto slowBallistics = slowEnvelope;
    float peak = peakBallistics.state;
    float meanSquare = rmsBallistics.state;
    float fast = fastBallistics.state;
    float slow = slowBallistics.state;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = detectorLeft[i];
        const float r = detectorRight[i];
        const float target = gainDb[i];

        peak = peakBallistics.step<false> (peak, LevelDetector::peakOf (l, r));
        meanSquare = rmsBallistics.step<false> (meanSquare, LevelDetector::meanSquareOf (l, r));
        fast = fastBallistics.step<true> (fast, target);
        slow = slowBallistics.step<true> (slow, target);

        peakLevel[i] = peak;
        rmsLevel[i] = LevelDetector::rmsOf (meanSquare);
        fastGain[i] = fast;
        slowGain[i] = slow;
    }

    peakDetector.envelope.state = peak;
    rmsDetector.envelope.state = meanSquare;
    fastEnvelope.state = fast;
    slowEnvelope.state = slow;

    // The crest factor blends the fast release into the slow one.
    for (int i = 0; i < numSamples; ++i)
    {
        const float crest = peakLevel[i] / std::max (rmsLevel[i], 1.0e-6f);
        const float weight = std::clamp ((crest - 1.5f) / 3.0f, 0.0f, 1.0f);
        gainDb[i] = (1.0f - weight) * slowGain[i] + weight * fastGain[i];
    }
}

void Processor::applyGain (float* left, float* right, int start, const float* gainDb, int numSamples) noexcept
{
    const float* dryLeft = mixDryBuffer.getReadPointer (0, start);
    const float* dryRight = right != nullptr ? mixDryBuffer.getReadPointer (1, start) : dryLeft;

    // g x mk x x x m + (1 - m) x dry, with g x mk worked out once for both channels.
    if (!makeupGain.isSmoothing() && !mixAmount.isSmoothing())
    {
        const float makeup = makeupGain.getCurrentValue();
        const float mix = mixAmount.getCurrentValue();

        if (mix == 1.0f && right != nullptr)
        {
            // All wet: the dry term is (1 - 1) x dry, nothing.
            for (int i = 0; i < numSamples; ++i)
            {
                const float gain = ko::core::decibels::fastToGain (gainDb[i]) * makeup;
                left[i] = gain * left[i];
                right[i] = gain * right[i];
            }
        }
        else if (mix == 1.0f)
        {
            for (int i = 0; i < numSamples; ++i)
                left[i] = ko::core::decibels::fastToGain (gainDb[i]) * makeup * left[i];
        }
        else
        {
            float gain[chunkSize];

            for (int i = 0; i < numSamples; ++i)
                gain[i] = ko::core::decibels::fastToGain (gainDb[i]) * makeup;

            mixInto (left, gain, mix, dryLeft, numSamples);

            if (right != nullptr)
                mixInto (right, gain, mix, dryRight, numSamples);
        }

        return;
    }

    // A ramp is running: one step of each smoother per sample, shared by both channels.
    float gain[chunkSize];
    float mix[chunkSize];

    for (int i = 0; i < numSamples; ++i)
    {
        gain[i] = makeupGain.getNextValue();
        mix[i] = mixAmount.getNextValue();
    }

    for (int i = 0; i < numSamples; ++i)
        gain[i] = ko::core::decibels::fastToGain (gainDb[i]) * gain[i];

    for (int i = 0; i < numSamples; ++i)
        left[i] = gain[i] * left[i] * mix[i] + (1.0f - mix[i]) * dryLeft[i];

    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            right[i] = gain[i] * right[i] * mix[i] + (1.0f - mix[i]) * dryRight[i];
}

} // namespace ko::plugins::kocompressor

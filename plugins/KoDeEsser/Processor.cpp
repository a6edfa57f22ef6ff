/*
 * Runs the de-esser on the audio thread. Each block, process meters the input and hands the dry
 * signal to the bypass crossfade. It then reads the four parameters once, clears any non-finite
 * filter or envelope state, and runs deEss in chunks no longer than the work space. deEss packs
 * the splitter's filter bank, the two smoother states and the work arrays into a DeEssBlock, calls
 * the active kernel and copies the states back. prepare must run first, because it sizes the work
 * space that process checks.
 */
#include "Processor.h"

#include "DeEssKernels.h"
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
constexpr float attackMs = 0.5f;
constexpr float releaseMs = 60.0f;
// The listen switch fades the low band out or in over 30 ms rather than cutting it.
constexpr double listenFadeSeconds = 0.03;

/** How far below the knee a stretch's loudest level must lie for the stretch to skip the curve:
    far more than the error of the fast level conversion, so a skipped level is one whose target is
    known exactly. */
constexpr float quietMarginDb = 0.1f;

/** The linear level below which the curve gives 0 dB for sure: quietMarginDb below the knee's
    lower edge (or 0 where that lies under the -120 dB floor, near which a level's dB value no
    longer follows the level). */
float levelBelowKnee (const ko::core::GainComputer& curve) noexcept
{
    // Example: threshold -30 dB and knee 2 dB give quietDb = -30 - 1 - 0.1 = -31.1 dB, a linear
    // level of about 0.0279.
    const double quietDb = curve.thresholdDb - 0.5 * static_cast<double> (curve.kneeDb) - quietMarginDb;
    return quietDb > decibels::floorDb ? static_cast<float> (std::pow (10.0, quietDb / 20.0)) : 0.0f;
}

} // namespace

Processor::Processor()
    : ProcessorBase (ko::core::shippedPluginInfo ("KoDeEsser"), createParameterLayout(), createFactoryPresets())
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
    // The filters start cleared and at the current frequency, so the first block needs no glide
    // from an old setting.
    splitter.prepare (sampleRate);
    splitter.reset();
    const auto settings = readSettings();
    splitter.setFrequency (settings.freqHz);

    detector.prepare (sampleRate, ko::core::LevelDetector::Mode::rms, attackMs, releaseMs);
    // The gain envelope attacks while the gain falls, so the reduction comes in at the 0.5 ms
    // attack and lets go at the 60 ms release.
    gainEnvelope.prepare (sampleRate, ko::core::Ballistics::AttackWhen::falling, attackMs, releaseMs);

    listenRamp.reset (sampleRate, listenFadeSeconds);
    // At prepare the listen state jumps to its current value without a fade.
    listenRamp.setCurrentAndTargetValue (settings.listen ? 1.0f : 0.0f);

    smoothBypass.prepare (sampleRate, 2, 0, maximumBlockSize);
    // The capacity is at least 1, so the work space is never empty after prepare; process relies
    // on that to tell a prepared processor apart. bands holds four arrays back to back.
    const auto blockCapacity = static_cast<std::size_t> (std::max (maximumBlockSize, 1));
    bands.assign (4 * blockCapacity, 0.0f);
    meanSquares.assign (blockCapacity, 0.0f);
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

    applySettings (readSettings());
    // Recovery runs before the kernel reads the filter and envelope states, so a NaN or infinity
    // left by an earlier block is not carried forward.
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
        // Starting blockMin at 0 keeps the reported gain at 0 dB or below, even for an empty
        // buffer.
        blockMin = std::min (blockMin, deEss (left + start, right != nullptr ? right + start : nullptr, n));
    }

    // Both slots are lowered: the meter exchanges slot 0 with 0 each time it reads it, while slot
    // 1 holds until the meter is reset.
    ko::core::lowerTo (minGainDb[0], blockMin);
    ko::core::lowerTo (minGainDb[1], blockMin);

    outputMeter.measure (buffer);
    smoothBypass.mix (buffer, isBypassed());
}

Processor::Settings Processor::readSettings() const noexcept
{
    using ko::core::readParameter;
    // A listen value above 0.5 counts as on.
    return { readParameter (freqValue), readParameter (thresholdValue), readParameter (rangeValue),
             readParameter (listenValue) > 0.5f };
}

void Processor::applySettings (const Settings& settings) noexcept
{
    splitter.setFrequency (settings.freqHz);

    gainComputer.thresholdDb = settings.thresholdDb;
    gainComputer.ratio = curveRatio;
    gainComputer.kneeDb = curveKneeDb;
    rangeDb = settings.rangeDb;

    listenRamp.setTargetValue (settings.listen ? 1.0f : 0.0f);

    // quietThresholdDb starts as NaN, which never compares equal, so the first block always
    // computes quietLevel. After that, the pow call in levelBelowKnee runs only when the threshold
    // moves; ratio and knee are fixed.
    if (gainComputer.thresholdDb != quietThresholdDb)
    {
        quietThresholdDb = gainComputer.thresholdDb;
        quietLevel = levelBelowKnee (gainComputer);
    }
}

void Processor::recoverFromNonFinite() noexcept
{
    splitter.resetIfNonFinite();
    detector.resetIfNonFinite();
    gainEnvelope.resetIfNonFinite (0.0f);
}

float Processor::deEss (float* left, float* right, int numSamples) noexcept
{
    fillLowBandWeights (numSamples);

    const bool stereo = right != nullptr;
    const int capacity = static_cast<int> (highBandGains.size());
    float* const work = bands.data();
    const auto& detectorEnvelope = detector.envelope;

    // The block is processed in place. For mono, right is given as left, so the split reads the
    // same samples in both channels, and outRight stays null so only left is written. The band
    // arrays start capacity floats apart within bands.
    DeEssBlock block { splitter.loadBank (stereo),
                       left,
                       stereo ? right : left,
                       left,
                       right,
                       numSamples,
                       { work, work + capacity, work + 2 * capacity, work + 3 * capacity },
                       meanSquares.data(),
                       highBandGains.data(),
                       lowBandWeights.data(),
                       { detectorEnvelope.state, detectorEnvelope.attackCoef, detectorEnvelope.releaseCoef },
                       { gainEnvelope.state, gainEnvelope.attackCoef, gainEnvelope.releaseCoef },
                       gainComputer.thresholdDb,
                       rangeDb,
                       quietLevel };

    const float blockMin = deEssKernels().deEss (block);

    // Writing the bank and both states back lets the next chunk or block continue the same
    // recursions.
    splitter.storeBank (block.bank, stereo);
    detector.envelope.state = block.detector.state;
    gainEnvelope.state = block.envelope.state;
    return blockMin;
}

void Processor::fillLowBandWeights (int numSamples) noexcept
{
    float* const weights = lowBandWeights.data();

    // With no fade running, one constant weight fills the chunk: 0 while listening, 1 otherwise.
    // During a fade, each sample advances the ramp by one step.
    if (!listenRamp.isSmoothing())
    {
        std::fill_n (weights, numSamples, 1.0f - listenRamp.getTargetValue());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        weights[i] = 1.0f - listenRamp.getNextValue();
}

} // namespace ko::plugins::kodeesser

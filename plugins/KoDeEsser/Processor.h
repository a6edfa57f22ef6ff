#pragma once

#include "BandSplitter.h"
#include "core/ProcessorBase.h"
#include "core/dsp/Ballistics.h"
#include "core/dsp/Decibels.h"
#include "core/dsp/GainComputer.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/MeterSource.h"
#include "core/dsp/SmoothBypass.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ko::plugins::kodeesser
{

/** The de-esser: a fourth-order two-band split at "freq", RMS detection and gain reduction on the
    high band only, and a listen mode that fades the low band out. */
class Processor : public ko::core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    juce::AudioProcessorEditor* createEditor() override;

    /** Prepares the splitter, the detector, the gain envelope, the listen fade and the bypass
        crossfade for this sample rate and block size; reports no latency. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Processes one block in place: split, detect, reduce the high band, sum the bands. */
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Levels of the input, measured as each block arrives. */
    ko::core::MeterSource inputMeter;

    /** Levels of the processed output, measured before the bypass crossfade. */
    ko::core::MeterSource outputMeter;

    /** The gain-reduction pair in dB, 0 or below, only ever lowered here: [0] is the lowest gain
        since the meter last took it (by exchanging it with 0), [1] the lowest since the meter was
        last reset. */
    std::atomic<float> minGainDb[2] { 0.0f, 0.0f };

private:
    /** What the parameters ask of one block, read once at its start. */
    struct BlockSettings
    {
        /** The gain in dB the curve asks for at a high-band level, never more reduction than the
            range. Levels outside the two bounds skip the logarithm: their answer is known. */
        float targetFor (float level, const ko::core::GainComputer& curve) const noexcept
        {
            if (level < quietLevel)
                return quietTargetDb;

            if (level > loudLevel)
                return loudTargetDb;

            return std::max (-rangeDb, curve.gainDb (ko::core::decibels::fromLevel (level)));
        }

        /** Largest reduction in dB, as a positive number. */
        float rangeDb;

        /** Levels below this are certainly below the knee. */
        float quietLevel;

        /** Levels above this certainly ask for the whole range. */
        float loudLevel;

        /** The target below the knee: max (-range, 0). */
        float quietTargetDb;

        /** The target where the range limits the reduction: -range. */
        float loudTargetDb;
    };

    BlockSettings readParameters() noexcept;
    void recoverFromNonFinite() noexcept;
    float computeGains (const BlockSettings& settings, int numSamples) noexcept;
    void fillLowBandWeights (int numSamples) noexcept;
    void sumBands (float* left, float* right, int numSamples) noexcept;

    std::atomic<float>* freqValue = nullptr;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* rangeValue = nullptr;
    std::atomic<float>* listenValue = nullptr;

    BandSplitter splitter;
    ko::core::LevelDetector detector;
    ko::core::GainComputer gainComputer;
    ko::core::Ballistics gainEnvelope;
    juce::SmoothedValue<float> listenRamp;
    ko::core::SmoothBypass smoothBypass;

    /** Per-block work space, sized in prepare: the split bands (four values per sample: low
        left, low right, high left, high right), the high band's gain and the low band's weight. */
    std::vector<float> bands;
    std::vector<float> highBandGains;
    std::vector<float> lowBandWeights;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::kodeesser

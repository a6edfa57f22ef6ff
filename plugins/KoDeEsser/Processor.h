#pragma once

#include "BandSplitter.h"
#include "core/ProcessorBase.h"
#include "core/dsp/Ballistics.h"
#include "core/dsp/GainComputer.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/MeterSource.h"
#include "core/dsp/SmoothBypass.h"

#include <atomic>
#include <limits>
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
    /** The parameters as read once per block, in parameter units. */
    struct Settings
    {
        float freqHz, thresholdDb, rangeDb;
        bool listen;
    };

    Settings readSettings() const noexcept;
    void applySettings (const Settings& settings) noexcept;
    void recoverFromNonFinite() noexcept;
    void fillLowBandWeights (int numSamples) noexcept;

    /** Processes up to the prepared block size in place (right null for mono); returns the lowest
        gain in dB. */
    float deEss (float* left, float* right, int numSamples) noexcept;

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

    /** Per-block work space, sized in prepare: the split bands (low left, low right, high left,
        high right, one after the other), the detector's mean square, the high band's gain and the
        low band's weight, each for the largest block. */
    std::vector<float> bands;
    std::vector<float> meanSquares;
    std::vector<float> highBandGains;
    std::vector<float> lowBandWeights;

    /** The range read for this block, in dB. */
    float rangeDb = 0.0f;

    /** RMS levels below quietLevel lie below the knee of the curve at quietThresholdDb. */
    float quietThresholdDb = std::numeric_limits<float>::quiet_NaN();
    float quietLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::kodeesser

#pragma once

#include "Envelopes.h"
#include "StaticCurve.h"
#include "core/ProcessorBase.h"
#include "core/dsp/Ballistics.h"
#include "core/dsp/DetectorHighPass.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/MeterSource.h"
#include "core/dsp/SmoothBypass.h"

#include <atomic>
#include <limits>

namespace ko::plugins::kocompressor
{

/** The compressor: a feed-forward, stereo-linked, soft-knee design with a detector high-pass,
    a crest-factor blended release, automatic make-up gain and a parallel mix. */
class Processor : public ko::core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    juce::AudioProcessorEditor* createEditor() override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Input levels, measured as each block arrives; taken by the editor's "in" meter. */
    ko::core::MeterSource inputMeter;

    /** Output levels, measured after compression and before the bypass crossfade. */
    ko::core::MeterSource outputMeter;

    /** The gain-reduction pair in dB (0 or below, before make-up and mix): [0] the lowest gain
        since the display last took it by exchange with 0, [1] the lowest since the user reset it.
        Lowered once per block, never raised by the audio thread. */
    std::atomic<float> minGainDb[2] { 0.0f, 0.0f };

private:
    /** The parameters as read once per block, in parameter units. */
    struct Settings
    {
        float thresholdDb, ratio, attackMs, releaseMs, makeupDb, mix, scHpfHz;
        bool autoMakeup;
    };

    Settings readSettings() const noexcept;
    static float makeupDb (const Settings& settings) noexcept;
    float makeupFactor (const Settings& settings) noexcept;
    void setEnvelopeTimes (const Settings& settings) noexcept;
    void recoverFromNonFinite() noexcept;

    void processChunk (float* left, float* right, int start, int numSamples, float& blockMin) noexcept;

    /** Applies the linear gains, the make-up and the mix to numSamples samples from start; the
        gains may be overwritten on the way. */
    void applyGain (float* left, float* right, int start, float* gain, int numSamples) noexcept;

    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* ratioValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;
    std::atomic<float>* makeupValue = nullptr;
    std::atomic<float>* autoMakeupValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* scHpfValue = nullptr;

    /** The static curve of the current block; its knee level follows the threshold. */
    BlockCurve blockCurve { {}, 0.0f };
    float belowKneeThresholdDb = std::numeric_limits<float>::quiet_NaN();
    ko::core::DetectorHighPass detectorHighPass;
    ko::core::Ballistics fastEnvelope;
    ko::core::Ballistics slowEnvelope;
    ko::core::LevelDetector peakDetector;
    ko::core::LevelDetector rmsDetector;
    juce::SmoothedValue<float> makeupGain { 1.0f };
    float makeupFactorDb = std::numeric_limits<float>::quiet_NaN();
    float makeupFactorGain = 1.0f;
    juce::SmoothedValue<float> mixAmount { 1.0f };
    juce::AudioBuffer<float> mixDryBuffer;
    ko::core::SmoothBypass smoothBypass;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::kocompressor

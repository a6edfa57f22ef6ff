#pragma once

#include "DelayLine.h"
#include "DetectorThresholds.h"
#include "GateState.h"
#include "core/ProcessorBase.h"
#include "core/dsp/Ballistics.h"
#include "core/dsp/DetectorHighPass.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/MeterSource.h"
#include "core/dsp/SmoothBypass.h"

#include <atomic>

namespace ko::plugins::kogate
{

/** The noise gate: a lookahead gate with an attack/hold/release state machine, hysteresis and a
    detector high-pass; its lookahead is reported to the host as latency.

    The detector follows the peak of the input as it arrives (optionally high-passed); the state
    machine turns its level into a target gain of 0 dB or the range, which an attack/release
    envelope smooths in dB; the gain then applies to the audio delayed by the 1.5 ms lookahead, so
    it moves before the sound that caused it arrives.
*/
class Processor : public ko::core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    juce::AudioProcessorEditor* createEditor() override;

    /** Sets up the detector, the envelopes, the lookahead and the bypass for this sample rate and
        reports the lookahead, round (0.0015 * sampleRate) samples, as the latency. */
    void prepare (double newSampleRate, int maximumBlockSize) override;

    /** Gates channel 0 and, when present, channel 1 in place; further channels are left alone. */
    void process (juce::AudioBuffer<float>& buffer) override;

    /** The state machine's state after the last processed sample. */
    GateState getGateState() const noexcept { return gateState; }

    /** Level of each incoming block, for the input meter. */
    ko::core::MeterSource inputMeter;

    /** Level after the gain, before the bypass crossfade, for the output meter. */
    ko::core::MeterSource outputMeter;

    /** The lowest gain in dB (0 or below), lowered once per block: [0] since the activity view last
        took it (it exchanges it with 0), [1] since construction. */
    std::atomic<float> minGainDb[2] { 0.0f, 0.0f };

private:
    /** The parameters as read once per block, in parameter units, the hold in samples. */
    struct Settings
    {
        float thresholdDb, attackMs;
        int holdSamples;
        float releaseMs, rangeDb, scHpfHz;
    };

    /** The largest stretch of samples the detector high-pass filters into buffers of its own. */
    static constexpr int chunkSize = 256;

    Settings readSettings() const noexcept;
    void applySettings (const Settings& settings) noexcept;
    void recoverFromNonFinite (float rangeDb) noexcept;
    void resetGate (float rangeDb) noexcept;
    /** Gates numSamples of left and right (null for a mono block); returns the lowest gain in dB. */
    float gateChunk (float* left, float* right, int numSamples, const Settings& settings) noexcept;

    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* holdValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;
    std::atomic<float>* rangeValue = nullptr;
    std::atomic<float>* scHpfValue = nullptr;

    ko::core::DetectorHighPass detectorHighPass;
    ko::core::LevelDetector detector;
    ko::core::Ballistics gainEnvelope;
    DelayLine lookahead;
    ko::core::SmoothBypass smoothBypass;
    GateState gateState = GateState::Closed;
    int holdCounter = 0;
    int lookaheadSamples = 0;
    /** The range and its exact linear factor, worked out when the range changes. */
    float rangeGainDb = 0.0f;
    float rangeGain = 1.0f;
    double sampleRate = 44100.0;

    /** The threshold and hysteresis tests on the linear detector level. */
    DetectorThresholds thresholds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::kogate

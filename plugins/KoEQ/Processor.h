#pragma once

#include "core/ProcessorBase.h"
#include "core/dsp/MeterSource.h"
#include "core/dsp/SmoothBypass.h"
#include "core/dsp/StateVariableFilter.h"

#include <atomic>

namespace ko::plugins::koeq
{

/** The equaliser: a high-pass that leaves the chain at the bottom of its range, a low shelf at
    100 Hz, a bell and a high shelf at 8 kHz.

    Every block the filters are retuned from the parameters (read once), then each of the first two
    channels runs through high-pass (while active), low shelf, bell and high shelf. Nothing is
    smoothed: a parameter change is a coefficient step at the next block boundary, with the filter
    states carried over. The latency is 0. */
class Processor : public ko::core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    juce::AudioProcessorEditor* createEditor() override;

    /** Prepares the four filters for two channels (states zeroed), retunes them from the
        parameters, prepares the bypass crossfade and reports no latency. */
    void prepare (double sampleRate, int maximumBlockSize) override;

    /** Meters the input, keeps the dry copy, retunes the filters, filters the first two channels,
        meters the result and crossfades toward the dry copy while bypassed. */
    void process (juce::AudioBuffer<float>& buffer) override;

    /** Levels of each block as it arrives, for the editor's input meter. */
    ko::core::MeterSource inputMeter;

    /** Levels of each filtered block before the bypass crossfade, for the editor's output meter. */
    ko::core::MeterSource outputMeter;

    /** The sample rate of the last prepare, 0 until the first: the curve view sets its display
        filters to it, so the curve shows what the audio path does at the rate it runs at. */
    std::atomic<double> preparedSampleRate { 0.0 };

private:
    /** The parameters as read once per block, in parameter units. */
    struct Settings
    {
        float hpfHz, lowGainDb, midGainDb, midFreqHz, highGainDb;
    };

    Settings readSettings() const noexcept;

    /** Retunes the filters; switches the high-pass in above its off setting and clears its states on
        the update that switches it out. */
    void updateFilters (const Settings& settings) noexcept;

    /** Runs the first two channels through the active filters. */
    void filterChannels (juce::AudioBuffer<float>& buffer) noexcept;

    std::atomic<float>* hpfValue = nullptr;
    std::atomic<float>* lowGainValue = nullptr;
    std::atomic<float>* midGainValue = nullptr;
    std::atomic<float>* midFreqValue = nullptr;
    std::atomic<float>* highGainValue = nullptr;

    ko::core::StateVariableFilter hpfFilter;
    ko::core::StateVariableFilter lowShelfFilter;
    ko::core::StateVariableFilter bellFilter;
    ko::core::StateVariableFilter highShelfFilter;
    bool hpfActive = false;
    ko::core::SmoothBypass smoothBypass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::koeq

#pragma once

#include "core/ProcessorBase.h"

#include <atomic>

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
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (juce::AudioBuffer<float>& buffer) override;

private:
    std::atomic<float>* freqValue = nullptr;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* rangeValue = nullptr;
    std::atomic<float>* listenValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::kodeesser

#pragma once

#include "core/ProcessorBase.h"

#include <atomic>

namespace ko::plugins::kogate
{

/** The noise gate: a lookahead gate with an attack/hold/release state machine, hysteresis and a
    detector high-pass; its lookahead is reported to the host as latency. */
class Processor : public ko::core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    juce::AudioProcessorEditor* createEditor() override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (juce::AudioBuffer<float>& buffer) override;

private:
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* holdValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;
    std::atomic<float>* rangeValue = nullptr;
    std::atomic<float>* scHpfValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::kogate

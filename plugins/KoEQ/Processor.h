#pragma once

#include "core/ProcessorBase.h"

#include <atomic>

namespace ko::plugins::koeq
{

/** The equaliser: a high-pass that leaves the chain at the bottom of its range, a low shelf at
    100 Hz, a bell and a high shelf at 8 kHz. */
class Processor : public ko::core::ProcessorBase
{
public:
    Processor();
    ~Processor() override;

    juce::AudioProcessorEditor* createEditor() override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (juce::AudioBuffer<float>& buffer) override;

private:
    std::atomic<float>* hpfValue = nullptr;
    std::atomic<float>* lowGainValue = nullptr;
    std::atomic<float>* midGainValue = nullptr;
    std::atomic<float>* midFreqValue = nullptr;
    std::atomic<float>* highGainValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::koeq

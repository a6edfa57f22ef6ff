#pragma once

#include "core/ProcessorBase.h"

#include <atomic>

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

private:
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* ratioValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;
    std::atomic<float>* makeupValue = nullptr;
    std::atomic<float>* autoMakeupValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* scHpfValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace ko::plugins::kocompressor

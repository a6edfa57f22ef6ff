#include "Processor.h"

#include "Parameters.h"
#include "core/RawParameterValue.h"

namespace ko::plugins::kocompressor
{

Processor::Processor()
    : ProcessorBase ({ "KoCompressor", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    thresholdValue = ko::core::rawParameterValue (apvts, "threshold");
    ratioValue = ko::core::rawParameterValue (apvts, "ratio");
    attackValue = ko::core::rawParameterValue (apvts, "attack");
    releaseValue = ko::core::rawParameterValue (apvts, "release");
    makeupValue = ko::core::rawParameterValue (apvts, "makeup");
    autoMakeupValue = ko::core::rawParameterValue (apvts, "autoMakeup");
    mixValue = ko::core::rawParameterValue (apvts, "mix");
    scHpfValue = ko::core::rawParameterValue (apvts, "scHpf");
}

Processor::~Processor() = default;

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void Processor::prepare (double, int)
{
    setLatencySamples (0);
}

void Processor::process (juce::AudioBuffer<float>&) {}

} // namespace ko::plugins::kocompressor

#include "Processor.h"

#include "Parameters.h"
#include "core/RawParameterValue.h"

namespace ko::plugins::koeq
{

Processor::Processor()
    : ProcessorBase ({ "KoEQ", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    hpfValue = ko::core::rawParameterValue (apvts, "hpf");
    lowGainValue = ko::core::rawParameterValue (apvts, "lowGain");
    midGainValue = ko::core::rawParameterValue (apvts, "midGain");
    midFreqValue = ko::core::rawParameterValue (apvts, "midFreq");
    highGainValue = ko::core::rawParameterValue (apvts, "highGain");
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

} // namespace ko::plugins::koeq

#include "Processor.h"

#include "Parameters.h"
#include "core/RawParameterValue.h"

namespace ko::plugins::kodeesser
{

Processor::Processor()
    : ProcessorBase ({ "KoDeEsser", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    freqValue = ko::core::rawParameterValue (apvts, "freq");
    thresholdValue = ko::core::rawParameterValue (apvts, "threshold");
    rangeValue = ko::core::rawParameterValue (apvts, "range");
    listenValue = ko::core::rawParameterValue (apvts, "listen");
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

} // namespace ko::plugins::kodeesser

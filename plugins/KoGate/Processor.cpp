#include "Processor.h"

#include "Parameters.h"
#include "core/RawParameterValue.h"

namespace ko::plugins::kogate
{

Processor::Processor()
    : ProcessorBase ({ "KoGate", "1.0.0", 2, false }, createParameterLayout(), createFactoryPresets())
{
    auto& apvts = getStateManager().apvts;
    thresholdValue = ko::core::rawParameterValue (apvts, "threshold");
    attackValue = ko::core::rawParameterValue (apvts, "attack");
    holdValue = ko::core::rawParameterValue (apvts, "hold");
    releaseValue = ko::core::rawParameterValue (apvts, "release");
    rangeValue = ko::core::rawParameterValue (apvts, "range");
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

} // namespace ko::plugins::kogate

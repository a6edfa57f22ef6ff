// createEditor of a processor whose tests or benchmarks link its engine without the interface kit:
// JUCE's generic editor. Compiled once per processor; KO_STAND_IN_HEADER names its header and
// KO_STAND_IN_PROCESSOR its class.

#include KO_STAND_IN_HEADER

juce::AudioProcessorEditor* KO_STAND_IN_PROCESSOR::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

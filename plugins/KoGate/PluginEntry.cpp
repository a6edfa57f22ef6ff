#include "Processor.h"

// The function JUCE's VST3 wrapper calls for every new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ko::plugins::kogate::Processor();
}

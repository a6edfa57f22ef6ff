/*
 * Implements the test plug-in: one parameter from each factory maker plus a bool, three factory
 * presets, and a processing hook that scales the buffer by the gain parameter and logs each
 * block's size. prepare records the host's rate and block size and clears the log, so the log only
 * covers blocks since the last prepare.
 */
#include "TestProcessor.h"

#include "core/ParameterFactory.h"

namespace ko::tests
{

using ko::core::ParameterFactory;

TestProcessor::TestProcessor (ko::core::PluginInfo info)
    : ProcessorBase (std::move (info), createParameterLayout(), createFactoryPresets())
{
    // The pointer stays valid for the life of the tree; "gain" is in the layout, so it is never
    // null here.
    gainValue = getStateManager().apvts.getRawParameterValue ("gain");
    // With the capacity set here, process can only push while size is below capacity, so it never
    // reallocates on the audio thread, and logging stops after 4096 blocks.
    processedBlockSizes.reserve (4096);
}

juce::AudioProcessorValueTreeState::ParameterLayout TestProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (ParameterFactory::makeDb ("gain", 1, "Gain", -24.0f, 24.0f, 0.0f));
    layout.add (ParameterFactory::makeMs ("time", 1, "Time", 0.1f, 100.0f, 10.0f, 10.0f));
    layout.add (ParameterFactory::makeHz ("cutoff", 1, "Cutoff", 20.0f, 500.0f, 20.0f, "off"));
    layout.add (ParameterFactory::makePercent ("mix", 1, "Mix", 100.0f));
    layout.add (ParameterFactory::makeRatio ("ratio", 1, "Ratio", 1.0f, 20.0f, 4.0f, 4.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "enabled", 1 }, "Enabled", false));
    return layout;
}

std::vector<ko::core::FactoryPreset> TestProcessor::createFactoryPresets()
{
    // Presets can be partial; "Level - Quiet" also names an ID with no parameter, which the preset
    // manager has to skip.
    return {
        { "Default",
          { { "gain", 0.0f },
            { "time", 10.0f },
            { "cutoff", 20.0f },
            { "mix", 100.0f },
            { "ratio", 4.0f },
            { "enabled", 0.0f } } },
        { "Level - Plus Six", { { "gain", 6.0f } } },
        { "Level - Quiet", { { "gain", -12.0f }, { "time", 50.0f }, { "unknownId", 3.0f } } },
    };
}

void TestProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
    processedBlockSizes.clear();
}

void TestProcessor::process (juce::AudioBuffer<float>& buffer)
{
    if (processedBlockSizes.size() < processedBlockSizes.capacity())
        processedBlockSizes.push_back (buffer.getNumSamples());

    const float gain = juce::Decibels::decibelsToGain (gainValue->load());
    // While bypassed, the buffer is left at unity gain; otherwise 6 dB, for example, scales it by
    // about 1.995.
    const float target = isBypassed() ? 1.0f : gain;
    buffer.applyGain (target);
}

} // namespace ko::tests

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ko::tests::TestProcessor();
}

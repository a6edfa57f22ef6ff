#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ko::tests::host
{

/** The bundle folder of a built module, from the path of its shared object
    (<Name>.vst3/Contents/<arch>/<Name>.so). */
inline juce::File bundleOf (const char* sharedObject)
{
    return juce::File (sharedObject).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** Loads a built VST3 module the way a host does, through JUCE's own VST3 hosting. */
class LoadedModule
{
public:
    explicit LoadedModule (const char* sharedObject)
        : bundle (bundleOf (sharedObject))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());

        if (found.size() == 1)
            description = *found[0];

        numTypesFound = found.size();
    }

    /** A new instance, prepared for the given rate and block size; null when it cannot be made. */
    std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 48000.0, int blockSize = 256) const
    {
        auto instance = createUnprepared (sampleRate, blockSize);

        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);

        return instance;
    }

    /** A new instance with all its buses, not yet prepared; null when it cannot be made. */
    std::unique_ptr<juce::AudioPluginInstance> createUnprepared (double sampleRate = 48000.0, int blockSize = 256) const
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

        if (instance != nullptr)
            instance->enableAllBuses();

        return instance;
    }

    juce::File bundle;
    juce::PluginDescription description;
    int numTypesFound = 0;

private:
    mutable juce::VST3PluginFormat format;
};

/** The host-visible parameter of that name, or null. */
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

/** The host's names of the instance's parameters, in the order the host sees them. */
inline juce::StringArray parameterNames (juce::AudioPluginInstance& instance)
{
    juce::StringArray names;

    for (auto* parameter : instance.getParameters())
        names.add (parameter->getName (1024));

    return names;
}

/** Sets a parameter by its value in the plug-in's own units, through the host's text entry. */
inline void setParameterText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    auto* parameter = parameterNamed (instance, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

/** Runs a buffer through the instance in blocks of the given size. */
inline void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        instance.processBlock (block, midi);
    }
}

/** A sine of the given amplitude on every channel. */
inline juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int i = 0; i < samples; ++i)
    {
        const auto value =
            amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, value);
    }

    return buffer;
}

/** The component state the wrapper hands a host, decoded from JUCE's host-side state. */
inline juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

    juce::MemoryBlock component;

    if (xml != nullptr)
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** Host-side state with the component's part replaced. */
inline juce::MemoryBlock withComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

    if (auto* element = xml->getChildByName ("IComponent"))
    {
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());
    }

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

} // namespace ko::tests::host

/*
 * Turns the host's AudioProcessor calls into calls of the plug-in's prepare, process and release
 * hooks, and owns the parameter state and presets built from the plug-in's layout with a "bypass"
 * parameter appended. The state manager's parameter tree must exist before the preset manager and
 * the bypass lookup use it, which the member order ensures. prepareToPlay stores the clamped block
 * size and sets the prepared flag that processBlock checks, and releaseResources clears it. Each
 * constructor counts itself in the shared diagnostics, and each destructor's stopWatchdog undoes
 * that count.
 */
#include "core/ProcessorBase.h"

#include "core/diagnostics/Diagnostics.h"

namespace ko::core
{

ProcessorBase::ProcessorBase (PluginInfo info, juce::AudioProcessorValueTreeState::ParameterLayout layout,
                              std::vector<FactoryPreset> presets)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , pluginInfo (std::move (info))
    , stateManager (*this, pluginInfo.stateVersion, withBypass (std::move (layout)))
    , presetManager (stateManager.apvts, pluginInfo.name, std::move (presets))
{
    // The id matches the parameter withBypass appended; isBypassed dereferences this pointer
    // unchecked.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (stateManager.apvts.getParameter ("bypass"));
    jassert (bypassParameter != nullptr);

    auto& diagnostics = Diagnostics::instance();
    {
        // Checking and setting the name under the log lock means only the first processor in the
        // module opens the session.
        const std::lock_guard<std::mutex> lock (diagnostics.logMutex);

        if (diagnostics.pluginName.empty())
        {
            diagnostics.pluginName = pluginInfo.name.toStdString();
            diagnostics.openSession();
        }
    }
    // Counted before the watchdog starts; stopWatchdog in the destructor lowers the count and
    // stops the thread only at the last instance.
    diagnostics.processorInstances.fetch_add (1);
    diagnostics.startWatchdog();
    diagnostics.log ("processor CTOR %s v%s", pluginInfo.name.toRawUTF8(), pluginInfo.version.toRawUTF8());
}

ProcessorBase::~ProcessorBase()
{
    auto& diagnostics = Diagnostics::instance();
    diagnostics.log ("processor DTOR %s", pluginInfo.name.toRawUTF8());
    diagnostics.stopWatchdog();
    // Released in the body, before any member is destroyed.
    typefaceHold.reset();
}

juce::AudioProcessorValueTreeState::ParameterLayout
ProcessorBase::withBypass (juce::AudioProcessorValueTreeState::ParameterLayout layout)
{
    layout.add (createBypassParameter());
    return layout;
}

std::unique_ptr<juce::AudioParameterBool> ProcessorBase::createBypassParameter()
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false);
}

const juce::String ProcessorBase::getName() const
{
    return pluginInfo.name;
}

void ProcessorBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    Diagnostics::instance().log ("prepareToPlay sr=%.0f block=%d", sampleRate, maximumExpectedSamplesPerBlock);
    // A host reporting 0 or less would otherwise make the slicing loop advance by nothing and
    // never end.
    maxBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    prepare (sampleRate, maxBlockSize);
    prepared = true;
}

void ProcessorBase::releaseResources()
{
    prepared = false;
    release();
}

void ProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    Diagnostics::instance().beatAudio();

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // Before preparation or with an empty buffer, the audio is left as the host handed it.
    if (!prepared || numChannels == 0 || numSamples == 0)
        return;

    if (numSamples <= maxBlockSize)
    {
        process (buffer);
        return;
    }

    // Slices share the host's memory, so processing writes in place; 1000 samples with a maximum
    // of 512 give one slice of 512 and one of 488.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start,
                                        juce::jmin (maxBlockSize, numSamples - start));
        process (slice);
    }
}

double ProcessorBase::getTailLengthSeconds() const
{
    return 0.0;
}

bool ProcessorBase::acceptsMidi() const
{
    return false;
}

bool ProcessorBase::producesMidi() const
{
    return false;
}

juce::AudioProcessorParameter* ProcessorBase::getBypassParameter() const
{
    return bypassParameter;
}

bool ProcessorBase::hasEditor() const
{
    return true;
}

int ProcessorBase::getNumPrograms()
{
    return 1;
}

int ProcessorBase::getCurrentProgram()
{
    return 0;
}

void ProcessorBase::setCurrentProgram (int) {}

const juce::String ProcessorBase::getProgramName (int)
{
    // Hosts and the VST3 validator reject an unnamed program.
    return pluginInfo.name;
}

void ProcessorBase::changeProgramName (int, const juce::String&) {}

void ProcessorBase::getStateInformation (juce::MemoryBlock& destination)
{
    stateManager.getState (destination);
}

void ProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    stateManager.setState (data, sizeInBytes);
}

bool ProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();

    // Input and output must be the same enabled set; stereo-only plug-ins accept stereo alone,
    // others mono or stereo.
    if (input != layouts.getMainOutputChannelSet() || input.isDisabled())
        return false;

    if (pluginInfo.stereoOnly)
        return input == juce::AudioChannelSet::stereo();

    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

} // namespace ko::core

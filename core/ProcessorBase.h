#pragma once

#include "core/FactoryPreset.h"
#include "core/PluginInfo.h"
#include "core/PresetManager.h"
#include "core/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace ko::gui
{
class TypefaceCache;
}

namespace ko::core
{

/** The juce::AudioProcessor every plug-in derives from.

    It declares one main input and output bus (stereo, mono accepted), appends the shared "bypass"
    parameter, owns the parameter state and the presets, and turns the host's block calls into calls
    of the plug-in's hooks: prepare, then process with at most the prepared block size, in slices
    when the host hands more. Bypass is never handled by JUCE: the plug-in crossfades itself. */
class ProcessorBase : public juce::AudioProcessor
{
public:
    ProcessorBase (PluginInfo info, juce::AudioProcessorValueTreeState::ParameterLayout layout,
                   std::vector<FactoryPreset> presets);

    ~ProcessorBase() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The plug-in's preparation: sample rate and the clamped maximum block size (at least 1). */
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;

    /** The plug-in's processing of 1 to getMaximumBlockSize() samples, in place. */
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;

    /** Called when the host deactivates the plug-in. */
    virtual void release() {}

    /** The "bypass" parameter every plug-in ends its layout with. */
    static std::unique_ptr<juce::AudioParameterBool> createBypassParameter();

    StateManager& getStateManager() noexcept { return stateManager; }
    PresetManager& getPresetManager() noexcept { return presetManager; }
    const PluginInfo& getPluginInfo() const noexcept { return pluginInfo; }

    /** True between prepareToPlay and releaseResources. */
    bool isPrepared() const noexcept { return prepared; }

    /** The largest block process receives. */
    int getMaximumBlockSize() const noexcept { return maxBlockSize; }

    /** True when the bypass parameter is at least half on. */
    bool isBypassed() const noexcept { return bypassParameter->get(); }

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout
    withBypass (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    PluginInfo pluginInfo;
    StateManager stateManager;
    PresetManager presetManager;
    juce::AudioParameterBool* bypassParameter = nullptr;
    bool prepared = false;
    int maxBlockSize = 512;

public:
    /** Keeps the interface kit's typeface cache alive once an editor has existed; released first. */
    std::shared_ptr<juce::SharedResourcePointer<ko::gui::TypefaceCache>> typefaceHold;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorBase)
};

} // namespace ko::core

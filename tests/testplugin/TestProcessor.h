#pragma once

#include "core/ProcessorBase.h"

namespace ko::tests
{

/** A small plug-in on the processor base, used only by the tests: its hook applies a gain, so
    that processing is measurable, and it records how it is called. */
class TestProcessor : public ko::core::ProcessorBase
{
public:
    explicit TestProcessor (ko::core::PluginInfo info = { "KoTestPlugin", "1.0.0", 2, false });

    /** The editor frame with an empty content area (TestEditor.cpp); tests of the core alone link a
        generic stand-in instead. */
    juce::AudioProcessorEditor* createEditor() override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (juce::AudioBuffer<float>& buffer) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The editor's base size and accent. */
    static constexpr int editorWidth = 640;
    static constexpr int editorHeight = 496;
    static constexpr juce::uint32 editorAccent = 0xFF2F6DB5;
    static std::vector<ko::core::FactoryPreset> createFactoryPresets();

    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    std::vector<int> processedBlockSizes;

private:
    std::atomic<float>* gainValue = nullptr;
};

/** Where the test plug-in keeps its user presets, not created. */
inline juce::File testPresetFolder()
{
    return ko::core::PresetManager::presetDirectory ("KoTestPlugin");
}

/** The file of the test plug-in's user preset of that name, built from the folder's path as it stands:
    getChildFile would read a name beginning with '~' as a path from the home folder. */
inline juce::File testPresetFile (const juce::String& name)
{
    return juce::File (testPresetFolder().getFullPathName() + juce::File::getSeparatorString() + name +
                       ko::core::PresetManager::fileExtension);
}

} // namespace ko::tests

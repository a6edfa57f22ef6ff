// The Linux half of the cross-build comparison: renders the Linux build of each module through
// JUCE's VST3 host exactly as ModuleHostTest.cpp renders the Windows build under Wine, and compares
// the outputs and the latencies. The Windows build's tests run it after the Windows host test has
// written $KO_RENDER_DIR/<name>.f32 and .latency; the Linux modules are the bundles in
// $KO_LINUX_VST3_DIR.

#include "RenderScenario.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
using namespace ko::tests::windows;

juce::File folderFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::File (value) : juce::File();
}

class LinuxMatch : public ::testing::TestWithParam<ModuleScenario>
{
};

TEST_P (LinuxMatch, RendersWhatTheWindowsBuildRendered)
{
    const auto& scenario = GetParam();
    const auto bundle =
        folderFromEnvironment ("KO_LINUX_VST3_DIR").getChildFile (juce::String (scenario.name) + ".vst3");
    const auto windowsFile =
        folderFromEnvironment ("KO_RENDER_DIR").getChildFile (juce::String (scenario.name) + ".f32");
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    ASSERT_TRUE (windowsFile.existsAsFile()) << windowsFile.getFullPathName();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], renderSampleRate, renderBlockSize, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay (renderSampleRate, renderBlockSize);
    // Prepared twice: JUCE's host reads the latency before it activates the plug-in, and has the
    // latency the plug-in set when activated from the next preparation on.
    instance->releaseResources();
    instance->prepareToPlay (renderSampleRate, renderBlockSize);
    ASSERT_TRUE (applySettings (*instance, scenario.settings));

    const auto windowsLatency = windowsFile.withFileExtension ("latency");
    ASSERT_TRUE (windowsLatency.existsAsFile()) << windowsLatency.getFullPathName();
    EXPECT_EQ (windowsLatency.loadFileAsString().getIntValue(), instance->getLatencySamples());

    const auto linuxRender = renderThrough (*instance);

    juce::MemoryBlock data;
    ASSERT_TRUE (windowsFile.loadFileAsData (data));
    juce::AudioBuffer<float> windowsRender (renderChannels, renderSamples);
    ASSERT_TRUE (fromRawFloats (data, windowsRender)) << "unexpected size " << data.getSize();

    float largest = 0.0f;
    int mismatches = 0;

    for (int channel = 0; channel < renderChannels; ++channel)
    {
        for (int i = 0; i < renderSamples; ++i)
        {
            const float difference =
                std::abs (windowsRender.getSample (channel, i) - linuxRender.getSample (channel, i));
            largest = std::max (largest, difference);

            if (!(difference <= renderTolerance) && ++mismatches <= 5)
                ADD_FAILURE() << "channel " << channel << " sample " << i << ": Windows "
                              << windowsRender.getSample (channel, i) << ", Linux "
                              << linuxRender.getSample (channel, i);
        }
    }

    EXPECT_EQ (mismatches, 0);

    // How far the processing moved the signal: a comparison of two untouched copies proves little.
    const auto input = renderInput();
    float changed = 0.0f;
    for (int channel = 0; channel < renderChannels; ++channel)
        for (int i = 0; i < renderSamples; ++i)
            changed = std::max (changed, std::abs (linuxRender.getSample (channel, i) - input.getSample (channel, i)));

    // -40 dBFS at least: the settings give every stage of the processing work to do.
    EXPECT_GT (changed, 0.01f) << "the processing left the signal as it was";

    RecordProperty ("largestDifference", std::to_string (largest));
    RecordProperty ("largestChangeByProcessing", std::to_string (changed));
    std::cout << scenario.name << ": largest difference Windows/Linux " << largest
              << ", largest change by the processing " << changed << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Modules, LinuxMatch, ::testing::ValuesIn (moduleScenarios()),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace

// Each Windows module in JUCE's own VST3 host under Wine: what it shows a host, how it processes,
// its state, and how a freeze report names its code. The rendered audio and the latency go to
// $KO_RENDER_DIR/<name>.f32 and .latency for the comparison with the Linux build (LinuxMatchTest.cpp).

#include "RenderScenario.h"
#include "WindowsTestSupport.h"

#include "core/platform/Platform.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <windows.h>
// After <windows.h>:
#include <dbghelp.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

namespace
{
using namespace ko::tests::windows;

std::vector<ModuleScenario> builtScenarios()
{
    std::vector<ModuleScenario> built;

    for (auto& scenario : moduleScenarios())
        if (findBuiltModule (scenario.name) != nullptr)
            built.push_back (scenario);

    return built;
}

class WindowsModule : public ::testing::TestWithParam<ModuleScenario>
{
protected:
    void SetUp() override
    {
        const auto dll = fromBuildPath (findBuiltModule (GetParam().name)->path);
        ASSERT_TRUE (dll.existsAsFile()) << dll.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, dll.getFullPathName());
        ASSERT_EQ (found.size(), 1) << dll.getFullPathName();
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, renderSampleRate, renderBlockSize, error);

        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay (renderSampleRate, renderBlockSize);
        }

        return instance;
    }

    /** Where this module's results go for the comparison with the Linux build. */
    juce::File renderFile (const char* extension) const
    {
        return folderFromEnvironment ("KO_RENDER_DIR").getChildFile (juce::String (GetParam().name) + extension);
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

TEST_P (WindowsModule, ShowsItsIdentity)
{
    const auto& scenario = GetParam();
    EXPECT_EQ (description.name, scenario.name);
    EXPECT_EQ (description.manufacturerName, "De Zarir");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, scenario.category);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_P (WindowsModule, ShowsItsParametersWithBypassLast)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    juce::StringArray names;
    for (auto* parameter : instance->getParameters())
        names.add (parameter->getName (1024));

    EXPECT_EQ (names.joinIntoString (","), GetParam().parameterNames);
    EXPECT_EQ (instance->getBypassParameter(), instance->getParameters().getLast());
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
}

TEST_P (WindowsModule, ReportsItsLatencyAndWritesIt)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    // JUCE's host reads the latency before it activates the plug-in, and the gate sets its own when
    // activated, without calling the host back: the host has it from its next preparation on.
    instance->releaseResources();
    instance->prepareToPlay (renderSampleRate, renderBlockSize);
    const int latency = instance->getLatencySamples();
    EXPECT_EQ (latency, static_cast<int> (std::lround (GetParam().lookaheadSeconds * renderSampleRate)));

    const auto file = renderFile (".latency");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (juce::String (latency))) << file.getFullPathName();
}

TEST_P (WindowsModule, ProcessesAudioAndWritesIt)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (applySettings (*instance, GetParam().settings));

    const auto output = renderThrough (*instance);

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (channel, i))) << channel << " " << i;

    EXPECT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 1.0e-3f);

    const auto file = renderFile (".f32");
    const auto data = toRawFloats (output);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize())) << file.getFullPathName();
}

TEST_P (WindowsModule, StateRestoresEveryParameterInAFreshInstance)
{
    auto source = create();
    ASSERT_NE (source, nullptr);
    ASSERT_TRUE (applySettings (*source, GetParam().settings));
    source->getBypassParameter()->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto fresh = create();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (int i = 0; i < source->getParameters().size(); ++i)
    {
        const auto* expected = source->getParameters()[i];
        const auto* restored = fresh->getParameters()[i];
        EXPECT_EQ (restored->getCurrentValueAsText(), expected->getCurrentValueAsText()) << expected->getName (100);
        // The plug-in snaps values to its steps; the host's own copy is unsnapped.
        EXPECT_NEAR (restored->getValue(), expected->getValue(), 1.0e-4f) << expected->getName (100);
    }

    EXPECT_EQ (fresh->getBypassParameter()->getValue(), 1.0f);
}

// The module ships without debug information and links to its debug file instead, which Wine's
// debugging-help library looks for beside the module, in ".debug" beside it and in the working
// directory: the test runs in the build's folder of debug files. The export table alone names an
// exported function at its first byte only, so the lookup is made inside its body.
TEST_P (WindowsModule, FreezeReportNamesItsCodeThroughItsDebugFile)
{
    struct Unloader
    {
        void operator() (HMODULE module) const { FreeLibrary (module); }
    };

    const auto dll = fromBuildPath (findBuiltModule (GetParam().name)->path);
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, Unloader> module (
        LoadLibraryW (dll.getFullPathName().toWideCharPointer()));
    ASSERT_NE (module, nullptr) << dll.getFullPathName();

    const auto entry = reinterpret_cast<std::uintptr_t> (GetProcAddress (module.get(), "GetPluginFactory"));
    ASSERT_NE (entry, 0u);
    DWORD64 imageBase = 0;
    const auto* function = RtlLookupFunctionEntry (entry, &imageBase, nullptr);
    ASSERT_NE (function, nullptr);
    const auto inside = imageBase + (function->BeginAddress + function->EndAddress) / 2;
    ASSERT_GT (inside, entry);

    // An earlier test of this process may have initialised the symbols before the module was loaded.
    ko::core::platform::initialiseSymbols();
    SymRefreshModuleList (GetCurrentProcess());

    const ko::core::platform::SymbolResolver symbols;
    const auto frame = symbols.describe (inside, false);
    EXPECT_EQ (frame.module, std::string (GetParam().name) + ".vst3");
    EXPECT_EQ (frame.symbol, "GetPluginFactory");
    EXPECT_EQ (frame.displacement, inside - entry);
}

INSTANTIATE_TEST_SUITE_P (Modules, WindowsModule, ::testing::ValuesIn (builtScenarios()),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace
